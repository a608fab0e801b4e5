#pragma once

#include "admin/SettingsForm.h"

#include <QWidget>

class CAppSettings;
class CLogFile;
class QCheckBox;
class QComboBox;
class QPushButton;

// The general tab of the configuration page: ports, limits, greetings,
// start-up, the trace log and passive mode. Its controls are bound to their
// keys in a settings form; the page saves the form at every edit. The
// external-address settings have no control here: the button "設定..."
// edits them in a dialog of their own and writes them at once.
//
// Threads: main thread only.
class CConfigurationPage1 : public QWidget
{
    Q_OBJECT

public:
    // `pLogFile` may be null (no trace log).
    CConfigurationPage1(CAppSettings& settings, CLogFile* pLogFile, QWidget* parent = nullptr);

    CSettingsForm& Form() { return m_Form; }
    // The form's exchange in each direction, followed by the tab's rules:
    // the connection limit is never below the limit per address, and
    // "設定..." is enabled for an address setting that names the external
    // server.
    void ReadControls(const QWidget* pEdited);
    void ShowFields();

signals:
    // A control was changed and the settings are to be saved.
    void Edited(QWidget* pControl);
    // A command for the main window (the external address's refresh).
    void CommandRequested(int nCommandId);

private:
    QWidget* BuildGeneralGroup();
    QWidget* BuildStartUpGroup();
    QWidget* BuildLogGroup();
    QWidget* BuildPassiveGroup();
    void ApplyRules();
    void OnEdited(QWidget* pControl);
    void UpdateAutostartEntry();
    void ViewLog();
    void ClearLog();
    void EditRemoteIp();

    CAppSettings& m_Settings;
    CLogFile* m_pLogFile;
    CSettingsForm m_Form;
    QCheckBox* m_pLaunchOnStartup = nullptr;
    QComboBox* m_pAddress = nullptr;
    QPushButton* m_pRemoteIp = nullptr;
};
