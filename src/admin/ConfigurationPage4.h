#pragma once

#include "admin/SettingsForm.h"

#include <QWidget>
#include <functional>

class CAppSettings;
class QComboBox;
class QLayout;
class QLineEdit;

// The tab of the configuration page for what goes beyond the classic
// server: today's protocol extensions, listening on IPv6, and TLS. Its
// controls are bound to their keys (sections Settings and TLS) in a
// settings form that the page saves together with the other tabs.
//
// The implicit-TLS port is saved when its editing finishes (Enter, or the
// focus leaving the box) rather than at every key, because each save is
// applied to the server: half a number would become a port to listen on
// for a moment. A port equal to the control port is refused.
//
// Threads: main thread only.
class CConfigurationPage4 : public QWidget
{
    Q_OBJECT

public:
    // `controlPort` answers the control port the general tab holds.
    CConfigurationPage4(const CAppSettings& settings, std::function<int()> controlPort,
                        QWidget* parent = nullptr);

    CSettingsForm& Form() { return m_Form; }
    // The form's exchange; an implicit port equal to the control port does
    // not replace the one held before.
    void ReadControls(const QWidget* pEdited);

signals:
    // A control was changed and the settings are to be saved.
    void Edited(QWidget* pControl);

private:
    QWidget* BuildProtocolGroup();
    QWidget* BuildTlsGroup();
    QLayout* BuildTlsForm();
    QLineEdit* NewFileEdit(int nControlId, const QString& name, QStringView key);
    QLayout* FileRow(QLineEdit* pEdit, QWidget* pBrowse);
    QWidget* NewBrowseButton(const QString& text, int nControlId, const QString& name,
                             QLineEdit* pEdit, const QString& caption, const QString& filter);
    void OnEdited(QWidget* pControl);
    void FinishImplicitPort();
    bool ClashesWithControlPort(int nPort) const;
    void WarnIfFilesMissing();

    std::function<int()> m_ControlPort;
    CSettingsForm m_Form;
    QLineEdit* m_pCertificate = nullptr;
    QLineEdit* m_pKey = nullptr;
    QComboBox* m_pRequire = nullptr;
    QLineEdit* m_pImplicitPort = nullptr;
};
