/*
 * Builds the tabbed settings page and turns an edit on one of its three settings tabs into a
 * single save. A tab reports the edit by signal; the page then reads all three forms, gathers
 * their fields in one list, writes it and emits the apply command. The setup wizard's result takes
 * the same path. The events tab is only shown here and has no part in the save.
 */
#include "admin/ConfigurationPage.h"

#include "admin/CommandIds.h"
#include "admin/ConfigurationPage1.h"
#include "admin/ConfigurationPage2.h"
#include "admin/ConfigurationPage4.h"
#include "admin/IdentifiedControls.h"
#include "admin/PageControls.h"
#include "admin/SetupChoice.h"
#include "controls/OneNoteTabCtrl.h"
#include "controls/WidgetColor.h"
#include "foundation/AppSettings.h"

using namespace Qt::StringLiterals;

namespace {
constexpr int TabsId = 1152;

void PaintPageBlue(QWidget& tab)
{
    // A child widget does not fill its own background by default, so the blue set below would not
    // show without this.
    tab.setAutoFillBackground(true);
    SetWidgetColor(tab, QPalette::Window, QColor(221, 237, 254));
}
} // namespace

// The callback given to the extensions tab looks up the general form's Port each time it is
// called, so the tab compares with the current number and not with the one at construction.
CConfigurationPage::CConfigurationPage(CAppSettings& settings, CLogFile* pLogFile,
                                       QWidget* pEventsTab, QWidget* parent)
    : QWidget(parent), m_Settings(settings),
      m_pTabs(Identified(new COneNoteTabCtrl, TabsId, u"configurationTabs"_s)),
      m_pGeneral(new CConfigurationPage1(settings, pLogFile)),
      m_pAdvanced(new CConfigurationPage2(settings)),
      m_pExtensions(
          new CConfigurationPage4(settings, [this] { return m_pGeneral->Form().Number(u"Port"); }))
{
    m_pTabs->AddPage(u"ㄧ般設定"_s, m_pGeneral);
    m_pTabs->AddPage(u"進階設定"_s, m_pAdvanced);
    m_pTabs->AddPage(u"事件程序"_s, pEventsTab);
    m_pTabs->AddPage(u"擴充與安全連線"_s, m_pExtensions);
    for (QWidget* pTab :
         std::initializer_list<QWidget*>{m_pGeneral, m_pAdvanced, pEventsTab, m_pExtensions})
        PaintPageBlue(*pTab);
    FillPage(*this, *m_pTabs);

    connect(m_pGeneral, &CConfigurationPage1::Edited, this,
            [this](const QWidget* pControl) { SaveSettings(pControl); });
    connect(m_pAdvanced, &CConfigurationPage2::Edited, this,
            [this](const QWidget* pControl) { SaveSettings(pControl); });
    connect(m_pExtensions, &CConfigurationPage4::Edited, this,
            [this](const QWidget* pControl) { SaveSettings(pControl); });
    connect(m_pGeneral, &CConfigurationPage1::CommandRequested, this,
            &CConfigurationPage::CommandRequested);
}

void CConfigurationPage::SaveSettings(const QWidget* pEdited)
{
    // The general tab goes first: the extensions tab compares its implicit port with the general
    // form's Port while it is read, and would otherwise see the number from before this edit.
    m_pGeneral->ReadControls(pEdited);
    m_pAdvanced->Form().ReadControls(pEdited);
    m_pExtensions->ReadControls(pEdited);
    QList<CAppSettings::SectionText> values;
    m_pGeneral->Form().AppendFields(values);
    m_pAdvanced->Form().AppendFields(values);
    m_pExtensions->Form().AppendFields(values);
    m_Settings.WriteTexts(values);
    emit CommandRequested(Command::Apply);
}

void CConfigurationPage::TakeSetupChoice(const CSetupChoice& choice)
{
    CSettingsForm& general = m_pGeneral->Form();
    general.SetNumber(u"Port", choice.nPort);
    general.SetField(u"Address", choice.strAddress);
    general.SetNumber(u"MinPassivePort", choice.nMinPassivePort);
    general.SetNumber(u"MaxPassivePort", choice.nMaxPassivePort);
    // SaveSettings reads the controls back into the fields, so the controls must show the new
    // values first, or their old contents would replace the wizard's choice.
    m_pGeneral->ShowFields();
    SaveSettings();
}
