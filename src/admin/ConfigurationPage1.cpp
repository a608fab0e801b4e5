/*
 * Builds the general settings tab and keeps its form, its controls and the things outside the form
 * in step. The group functions bind controls to setting names; after that the form carries values
 * between controls and fields, and ApplyRules() corrects the fields in either direction. An edit
 * passes through OnEdited(), which handles the autostart box itself and then signals the page to
 * save. The log buttons and the external-address dialog act directly and take no part in that
 * save.
 */
#include "admin/ConfigurationPage1.h"

#include "admin/AutostartEntry.h"
#include "admin/CommandIds.h"
#include "admin/DesktopOpen.h"
#include "admin/IdentifiedControls.h"
#include "admin/RemoteIpConfig.h"
#include "admin/UserPrompts.h"
#include "foundation/AppDirectory.h"
#include "foundation/AppSettings.h"
#include "foundation/LogFile.h"
#include "foundation/NetAddress.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {
using Kind = CSettingsForm::Kind;

constexpr QStringView kRemoteIP = u"RemoteIP";

// The stored password is not copied, so the dialog is opened without it.
CRemoteIPConfig StoredRemoteIp(const CAppSettings& settings)
{
    CRemoteIPConfig values;
    values.strWebSite = settings.GetString(kRemoteIP, u"WebSite");
    values.strProxy = settings.GetString(kRemoteIP, u"Proxy");
    values.strUserName = settings.GetString(kRemoteIP, u"UserName");
    values.nInterval = settings.GetInt(kRemoteIP, u"Interval");
    return values;
}

// An empty password keeps the stored one: the dialog never shows it.
void StoreRemoteIp(CAppSettings& settings, const CRemoteIPConfig& values)
{
    QList<CAppSettings::NamedText> texts = {{u"WebSite", values.strWebSite},
                                            {u"Proxy", values.strProxy},
                                            {u"UserName", values.strUserName},
                                            {u"Interval", QString::number(values.nInterval)}};
    if (!values.strPassword.isEmpty())
        texts.append({u"Password", values.strPassword});
    settings.WriteTexts(kRemoteIP, texts);
}
} // namespace

CConfigurationPage1::CConfigurationPage1(CAppSettings& settings, CLogFile* pLogFile,
                                         QWidget* parent)
    : QWidget(parent), m_Settings(settings), m_pLogFile(pLogFile)
{
    setObjectName(u"generalTab"_s);
    auto* pRight = new QVBoxLayout;
    pRight->addWidget(BuildStartUpGroup());
    pRight->addWidget(BuildLogGroup());
    pRight->addWidget(BuildPassiveGroup());
    pRight->addStretch();
    auto* pLayout = new QHBoxLayout(this);
    pLayout->addWidget(BuildGeneralGroup(), 1);
    pLayout->addLayout(pRight, 1);

    // The groups must exist by now: they bind the controls that the form fills, and ApplyRules()
    // uses m_pRemoteIp. The signal is connected last, so that this first filling does not reach
    // OnEdited() and set off a save.
    m_Form.LoadFields(settings);
    ShowFields();
    connect(&m_Form, &CSettingsForm::Edited, this, &CConfigurationPage1::OnEdited);
}

QWidget* CConfigurationPage1::BuildGeneralGroup()
{
    auto* pWelcome = Identified(new QPlainTextEdit, 1038, u"welcomeEdit"_s);
    // Tab moves to the next control here rather than entering a tab character into the welcome
    // text.
    pWelcome->setTabChangesFocus(true);
    auto* pGoodbye = Identified(new QLineEdit, 1040, u"goodbyeEdit"_s);

    auto* pGroup = new QGroupBox(u"ㄧ般"_s);
    auto* pForm = new QFormLayout(pGroup);
    pForm->addRow(u"命令連線通訊埠(&F)："_s, m_Form.NewNumberEdit(1033, u"portEdit"_s, u"Port"));
    pForm->addRow(u"連線逾時(分)："_s, m_Form.NewNumberEdit(1037, u"timeoutEdit"_s, u"Timeout"));
    pForm->addRow(u"最大連線數："_s,
                  m_Form.NewNumberEdit(1036, u"maxUsersEdit"_s, u"MaxUsers", Kind::Unsigned));
    pForm->addRow(
        u"同一 IP 最大連線數："_s,
        m_Form.NewNumberEdit(1039, u"maxIpConnectionsEdit"_s, u"MaxIPConnections", Kind::Unsigned));
    pForm->addRow(new QLabel(u"伺服器連線歡迎詞："_s));
    pForm->addRow(pWelcome);
    pForm->addRow(new QLabel(u"離線問候語："_s));
    pForm->addRow(pGoodbye);
    m_Form.Bind(pWelcome, u"WelcomeMsg", Kind::Text);
    m_Form.Bind(pGoodbye, u"GoodbyeMsg", Kind::Text);
    return pGroup;
}

QWidget* CConfigurationPage1::BuildStartUpGroup()
{
    auto* pGroup = new QGroupBox(u"啟動設定"_s);
    auto* pLayout = new QVBoxLayout(pGroup);
    pLayout->addWidget(m_Form.NewCheckBox(u"程式執行自動啟動伺服器"_s, 1043, u"autoActivateCheck"_s,
                                          u"AutoActivate"));
    pLayout->addWidget(
        m_Form.NewCheckBox(u"啟動後自動最小化"_s, 1035, u"startInTrayCheck"_s, u"StartInTray"));
    m_pLaunchOnStartup =
        m_Form.NewCheckBox(u"開機自動執行"_s, 1034, u"launchOnStartupCheck"_s, u"LaunchOnStartup");
    // An explicitly hidden widget stays hidden when its parent is shown. The box is still bound,
    // so LaunchOnStartup remains one of the form's fields.
    m_pLaunchOnStartup->hide();
    pLayout->addWidget(m_pLaunchOnStartup);
    return pGroup;
}

QWidget* CConfigurationPage1::BuildLogGroup()
{
    auto* pView = Identified(new QPushButton(u"檢視(&V)..."_s), 1058, u"viewLogButton"_s);
    auto* pClear = Identified(new QPushButton(u"清除(&E)..."_s), 1059, u"clearLogButton"_s);
    connect(pView, &QPushButton::clicked, this, &CConfigurationPage1::ViewLog);
    connect(pClear, &QPushButton::clicked, this, &CConfigurationPage1::ClearLog);

    auto* pGroup = new QGroupBox(u"系統紀錄"_s);
    auto* pForm = new QFormLayout(pGroup);
    pForm->addRow(u"紀錄等級："_s,
                  m_Form.NewDropDownList({u"無"_s, u"錯誤"_s, u"警告"_s, u"常態追蹤"_s}, 2014,
                                         u"logLevelList"_s, u"LogLevel"));
    auto* pButtons = new QHBoxLayout;
    pButtons->addStretch();
    pButtons->addWidget(pView);
    pButtons->addWidget(pClear);
    pForm->addRow(pButtons);
    return pGroup;
}

QWidget* CConfigurationPage1::BuildPassiveGroup()
{
    m_pAddress = Identified(new QComboBox, 1090, u"passiveAddressList"_s);
    // The list offers two fixed choices and then this machine's IPv4 addresses, but other text can
    // be typed in. NoInsert keeps typed text from being added to the list.
    m_pAddress->setEditable(true);
    m_pAddress->setInsertPolicy(QComboBox::NoInsert);
    m_pAddress->addItems(QStringList{u"default"_s, u"由外部伺服器取得"_s} + LocalIPv4Addresses());
    m_Form.Bind(m_pAddress, u"Address", Kind::Text);
    m_pRemoteIp = Identified(new QPushButton(u"設定..."_s), 1115, u"remoteIpButton"_s);
    connect(m_pRemoteIp, &QPushButton::clicked, this, &CConfigurationPage1::EditRemoteIp);

    auto* pAddressRow = new QHBoxLayout;
    pAddressRow->addWidget(m_pAddress, 1);
    pAddressRow->addWidget(m_pRemoteIp);
    auto* pRangeRow = new QHBoxLayout;
    pRangeRow->addWidget(m_Form.NewNumberEdit(1041, u"minPassivePortEdit"_s, u"MinPassivePort"));
    pRangeRow->addWidget(new QLabel(u"-"_s));
    pRangeRow->addWidget(m_Form.NewNumberEdit(1042, u"maxPassivePortEdit"_s, u"MaxPassivePort"));
    pRangeRow->addStretch();
    auto* pGroup = new QGroupBox(u"被動模式 (PASV) 設定"_s);
    auto* pForm = new QFormLayout(pGroup);
    pForm->addRow(u"連線 IP 位址："_s, pAddressRow);
    pForm->addRow(u"通訊埠範圍："_s, pRangeRow);
    return pGroup;
}

void CConfigurationPage1::ReadControls(const QWidget* pEdited)
{
    // The rules work on the fields, so the controls have to be read first.
    m_Form.ReadControls(pEdited);
    ApplyRules();
}

void CConfigurationPage1::ShowFields()
{
    // The rules run before the fields are shown, so a raised MaxUsers appears in its control at
    // once.
    ApplyRules();
    m_Form.ShowFields();
}

void CConfigurationPage1::ApplyRules()
{
    // With MaxUsers 10 and MaxIPConnections 20, MaxUsers becomes 20; with 50 and 20 both stay as
    // they are.
    if (m_Form.Number(u"MaxUsers") < m_Form.Number(u"MaxIPConnections"))
        m_Form.SetNumber(u"MaxUsers", m_Form.Number(u"MaxIPConnections"));
    // The choice is recognised by its text: the character occurs in the list entry "由外部伺服器取得", but
    // not in "default" or an address such as 192.168.1.5. A new wording of that entry must keep
    // the character, or the button stays disabled.
    m_pRemoteIp->setEnabled(m_Form.Field(u"Address").contains(u'外'));
}

void CConfigurationPage1::OnEdited(QWidget* pControl)
{
    // The desktop entry follows the box itself, before the signal below has the settings saved.
    if (pControl == m_pLaunchOnStartup)
        UpdateAutostartEntry();
    emit Edited(pControl);
}

void CConfigurationPage1::UpdateAutostartEntry()
{
    if (!m_pLaunchOnStartup->isChecked())
        RemoveAutostartEntry();
    else if (!AddAutostartEntry())
        CUserPrompts::ShowInformation(this, u"Quillon Tarvex"_s, u"無法將捷徑加入到啟動功能表！"_s);
}

void CConfigurationPage1::ViewLog()
{
    // Without an open log the path falls back to ftptrace.log in the folder that GetAppDirectory()
    // gives. The null test has to come first, since the tab may have been given no log at all.
    const QString path = m_pLogFile && !m_pLogFile->FileName().isEmpty()
                             ? m_pLogFile->FileName()
                             : GetAppDirectory() + u"ftptrace.log"_s;
    OpenWithDesktop(this, QUrl::fromLocalFile(path), u"ShellExecute Error"_s);
}

// A log that was not opened at start-up has no file this run.
void CConfigurationPage1::ClearLog()
{
    if (!m_pLogFile || m_pLogFile->FileName().isEmpty())
        return;
    if (!m_pLogFile->Clear())
        CUserPrompts::ShowWarning(this, CLogFile::ErrorTitle(), m_pLogFile->ErrorText());
}

void CConfigurationPage1::EditRemoteIp()
{
    CRemoteIpConfig dialog(StoredRemoteIp(m_Settings), this);
    connect(&dialog, &CRemoteIpConfig::RefreshNowRequested, this,
            [this] { emit CommandRequested(Command::ApplyAndRefreshAddress); });
    // The values go straight to the RemoteIP section, without the Edited signal; cancelling leaves
    // the stored ones as they were.
    if (CUserPrompts::RunDialog(dialog) == QDialog::Accepted)
        StoreRemoteIp(m_Settings, dialog.Values());
}
