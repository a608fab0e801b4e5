#pragma once

#include "admin/SettingsForm.h"

#include <QWidget>

class CAppSettings;
class QLineEdit;

// The advanced tab of the configuration page: the default home folder of
// new accounts, uploads, listings and what the window shows. Its controls
// are bound to their keys in a settings form that the page saves at every
// edit.
//
// Threads: main thread only.
class CConfigurationPage2 : public QWidget
{
    Q_OBJECT

public:
    explicit CConfigurationPage2(const CAppSettings& settings, QWidget* parent = nullptr);

    CSettingsForm& Form() { return m_Form; }

signals:
    // A control was changed (null: several) and the settings are to be saved.
    void Edited(QWidget* pControl);

private:
    QWidget* BuildGeneralGroup();
    QWidget* BuildListingGroup();
    QWidget* BuildInterfaceGroup();
    void BrowseForHome();

    CSettingsForm m_Form;
    QLineEdit* m_pDefaultHome = nullptr;
};
