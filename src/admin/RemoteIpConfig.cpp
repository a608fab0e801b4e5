/*
 * A dialog that edits the settings for asking an outside server for the external address. The
 * constructor fills the controls from the given values and Values reads them back; nothing is
 * stored here, so the caller has to fetch the values after the dialog was accepted. The refresh
 * button only emits a signal and leaves the dialog open.
 */
#include "admin/RemoteIpConfig.h"

#include "admin/IdentifiedControls.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int WebSiteId = 1026;
constexpr int ProxyId = 1030;
constexpr int UserNameId = 1011;
constexpr int PasswordId = 1013;
constexpr int IntervalId = 1117;
constexpr int RefreshNowId = 1118;
constexpr int EditWidth = 280;

// The edit has no parent yet; the layout it is added to gives it one.
QLineEdit* NewEdit(int nControlId, const QString& name, const QString& text)
{
    auto* pEdit = Identified(new QLineEdit(text), nControlId, name);
    pEdit->setMinimumWidth(EditWidth);
    return pEdit;
}
} // namespace

CRemoteIpConfig::CRemoteIpConfig(const CRemoteIPConfig& values, QWidget* parent)
    : QDialog(parent), m_pWebSite(NewEdit(WebSiteId, u"webSiteEdit"_s, values.strWebSite)),
      m_pProxy(NewEdit(ProxyId, u"proxyEdit"_s, values.strProxy)),
      m_pUserName(NewEdit(UserNameId, u"proxyUserEdit"_s, values.strUserName)),
      m_pPassword(NewEdit(PasswordId, u"proxyPasswordEdit"_s, QString())),
      m_pInterval(Identified(new QComboBox, IntervalId, u"intervalList"_s)),
      m_nUnlistedInterval(values.nInterval)
{
    setObjectName(u"remoteIpDialog"_s);
    setWindowTitle(u"由外部伺服器取得 IP 位址"_s);
    m_pPassword->setEchoMode(QLineEdit::Password);
    m_pInterval->addItems(
        {u"伺服器啟動時"_s, u"每 15 分鐘"_s, u"每 30 分鐘"_s, u"每ㄧ小時"_s, u"每ㄧ日"_s});
    // The index in the list is itself the stored interval, so the order of the choices must not
    // change. A number outside 0 to 4 leaves the box with no selection.
    m_pInterval->setCurrentIndex(values.nInterval);

    auto* pServerGroup = new QGroupBox(u"外部伺服器"_s);
    auto* pServerForm = new QFormLayout(pServerGroup);
    pServerForm->addRow(u"網址："_s, m_pWebSite);
    pServerForm->addRow(u"Proxy："_s, m_pProxy);
    pServerForm->addRow(u"帳號："_s, m_pUserName);
    pServerForm->addRow(u"密碼："_s, m_pPassword);

    auto* pIntervalGroup = new QGroupBox(u"更新頻率"_s);
    auto* pIntervalForm = new QFormLayout(pIntervalGroup);
    pIntervalForm->addRow(u"更新時間："_s, m_pInterval);

    auto* pButtons = new QDialogButtonBox;
    // The action role triggers neither accepted nor rejected, so this button needs its own
    // connection.
    QPushButton* pRefresh =
        Identified(pButtons->addButton(u"立即更新(&U)"_s, QDialogButtonBox::ActionRole),
                   RefreshNowId, u"refreshNowButton"_s);
    QPushButton* pOk = pButtons->addButton(u"確定(&O)"_s, QDialogButtonBox::AcceptRole);
    pOk->setObjectName(u"okButton"_s);
    pOk->setDefault(true);
    pButtons->addButton(u"取消(&C)"_s, QDialogButtonBox::RejectRole)
        ->setObjectName(u"cancelButton"_s);
    connect(pRefresh, &QPushButton::clicked, this, &CRemoteIpConfig::RefreshNowRequested);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* pLayout = new QVBoxLayout(this);
    // Keeps the dialog at the size its contents ask for, so the operator cannot resize it.
    pLayout->setSizeConstraint(QLayout::SetFixedSize);
    pLayout->addWidget(pServerGroup);
    pLayout->addWidget(pIntervalGroup);
    pLayout->addWidget(pButtons);
}

CRemoteIPConfig CRemoteIpConfig::Values() const
{
    CRemoteIPConfig values;
    values.strWebSite = m_pWebSite->text();
    values.strProxy = m_pProxy->text();
    values.strUserName = m_pUserName->text();
    values.strPassword = m_pPassword->text();
    // An index of -1 means that the stored interval had no choice and none was picked since. A
    // stored 45 thus comes back as 45, while picking the third choice gives 2.
    values.nInterval =
        m_pInterval->currentIndex() >= 0 ? m_pInterval->currentIndex() : m_nUnlistedInterval;
    return values;
}
