#pragma once

#include <QWidget>

class CAppSettings;
class CConfigurationPage1;
class CConfigurationPage2;
class CConfigurationPage4;
class CLogFile;
class COneNoteTabCtrl;
struct CSetupChoice;

// The configuration page: the tabs "ㄧ般設定", "進階設定", "事件程序" and
// "擴充與安全連線". Every edit on the settings tabs (all but the events tab)
// is saved at once: the keys of all of them are written to Tarvex.ini in one
// replacement of the file, and then the window is asked to apply the
// settings to the server (command 102). The events tab saves its own file.
//
// Threads: main thread only.
class CConfigurationPage : public QWidget
{
    Q_OBJECT

public:
    // The page takes `pEventsTab` over. `pLogFile` may be null (no trace log).
    CConfigurationPage(CAppSettings& settings, CLogFile* pLogFile, QWidget* pEventsTab,
                       QWidget* parent = nullptr);

    // Reads the settings tabs (telling the operator when `pEdited` holds no valid
    // number), writes their keys and has them applied.
    void SaveSettings(const QWidget* pEdited = nullptr);
    // The setup wizard's result into the general tab, shown and saved.
    void TakeSetupChoice(const CSetupChoice& choice);

signals:
    // A command for the main window: the apply step, or the apply step and
    // a refresh of the external address.
    void CommandRequested(int nCommandId);

private:
    CAppSettings& m_Settings;
    COneNoteTabCtrl* m_pTabs;
    CConfigurationPage1* m_pGeneral;
    CConfigurationPage2* m_pAdvanced;
    CConfigurationPage4* m_pExtensions;
};
