/*
 * Edits one account's general settings and home folder. Show fills the controls from an account,
 * the operator's changes go out as Edited, and CopyTo writes the controls back into an account. A
 * typed password takes its own way out, through PasswordTyped, and CopyTo does not touch it. The
 * path box may hold text that is not accepted yet; m_strHome keeps the last accepted path, and
 * that is what CopyTo stores.
 */
#include "admin/AccountPage1.h"

#include "accounts/User.h"
#include "admin/AccountControlIds.h"
#include "admin/AccountRules.h"
#include "admin/NamedControl.h"
#include "admin/PermissionBoxes.h"
#include "admin/UserPrompts.h"
#include "controls/WidgetColor.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// At most 4 UTF-8 bytes a character: within the 512 bytes a hash takes.
constexpr int MaxPasswordLength = 128;

QCheckBox* NewCheck(QWidget* pParent, const QString& text, const QString& name, int nControlId)
{
    return NamedControl(new QCheckBox(text, pParent), name, nControlId);
}
} // namespace

CAccountPage1::CAccountPage1(QWidget* parent)
    : QWidget(parent),
      m_pPassword(NamedControl(new QLineEdit(this), u"passwordField"_s, AccountControl::Password)),
      m_pDisabled(NewCheck(this, u"停用帳號(&L)"_s, u"disabledCheck"_s, AccountControl::Disabled)),
      m_pChangePassword(NewCheck(this, u"允許使用者變更密碼(SITE PSWD)"_s, u"changePasswordCheck"_s,
                                 AccountControl::AllowChangePassword)),
      m_pAdministrator(NewCheck(this, u"允許遠端管理(&A)"_s, u"administratorCheck"_s,
                                AccountControl::Administrator)),
      m_pHome(NamedControl(new QLineEdit(this), u"homeField"_s, AccountControl::HomePath)),
      m_pRights(
          new CPermissionBoxes(CPermissionBoxes::EditorBoxes(AccountControl::HomeRights), this))
{
    m_pPassword->setEchoMode(QLineEdit::Password);
    // Longer passwords do not hash (User.h): the account would be locked.
    m_pPassword->setMaxLength(MaxPasswordLength);

    // textEdited reports typing only, so the clear() in Show sends nothing. Emptying the box sends
    // nothing either: it does not mean that the account should have no password.
    connect(m_pPassword, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!text.isEmpty())
            emit PasswordTyped(text);
    });
    // clicked, unlike toggled, stays silent when Show calls setChecked, so displaying an account
    // does not count as editing it.
    connect(m_pDisabled, &QCheckBox::clicked, this, &CAccountPage1::Edited);
    connect(m_pChangePassword, &QCheckBox::clicked, this, &CAccountPage1::Edited);
    connect(m_pAdministrator, &QCheckBox::clicked, this, &CAccountPage1::ConfirmAdministrator);
    // textChanged also follows setText, so the colour keeps up with typed and with filled-in
    // paths. It only marks; the path is taken at editingFinished.
    connect(m_pHome, &QLineEdit::textChanged, this, &CAccountPage1::MarkMissingHome);
    connect(m_pHome, &QLineEdit::editingFinished, this, &CAccountPage1::TakeTypedHome);
    connect(m_pRights, &CPermissionBoxes::Clicked, this, &CAccountPage1::Edited);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(BuildGeneralGroup());
    pLayout->addWidget(BuildHomeGroup());
    pLayout->addStretch(1);
}

QWidget* CAccountPage1::BuildGeneralGroup()
{
    auto* pGroup = new QGroupBox(u"ㄧ般"_s, this);
    auto* pLayout = new QGridLayout(pGroup);
    auto* pLabel = new QLabel(u"密碼(&W)："_s, pGroup);
    pLabel->setBuddy(m_pPassword);
    pLayout->addWidget(pLabel, 0, 0);
    // Adding a control to this layout makes the group box its parent in place of the page.
    pLayout->addWidget(m_pPassword, 0, 1);
    pLayout->addWidget(m_pDisabled, 1, 0, 1, 2);
    pLayout->addWidget(m_pChangePassword, 2, 0, 1, 2);
    pLayout->addWidget(m_pAdministrator, 3, 0, 1, 2);
    pLayout->setColumnStretch(1, 1);
    return pGroup;
}

QWidget* CAccountPage1::BuildHomeGroup()
{
    auto* pGroup = new QGroupBox(u"根目錄"_s, this);
    auto* pLayout = new QGridLayout(pGroup);
    auto* pPathLabel = new QLabel(u"路徑(&P)："_s, pGroup);
    pPathLabel->setBuddy(m_pHome);
    auto* pBrowse = NamedControl(new QPushButton(u"瀏覽(&B)..."_s, pGroup), u"browseHomeButton"_s,
                                 AccountControl::BrowseHome);
    connect(pBrowse, &QPushButton::clicked, this, &CAccountPage1::BrowseHome);
    pLayout->addWidget(pPathLabel, 0, 0);
    pLayout->addWidget(m_pHome, 0, 1);
    pLayout->addWidget(pBrowse, 0, 2);
    auto* pRightsLabel = new QLabel(u"權限(&S)："_s, pGroup);
    pRightsLabel->setBuddy(m_pRights);
    pLayout->addWidget(pRightsLabel, 1, 0, 1, 3);
    pLayout->addWidget(m_pRights, 2, 0, 1, 3);
    pLayout->setColumnStretch(1, 1);
    return pGroup;
}

// Displays the account, or clears and unticks everything when pUser is null. The password box
// starts empty even for an account that has a password.
void CAccountPage1::Show(const CUser* pUser)
{
    m_pPassword->clear();
    m_pDisabled->setChecked(pUser && pUser->m_bAccountDisabled);
    m_pChangePassword->setChecked(pUser && pUser->m_bAllowChangePassword);
    m_pAdministrator->setChecked(pUser && pUser->m_bIsAdministrator);
    const CDirectory* pHome = nullptr;
    if (pUser) {
        // The first folder flagged as home is shown; without one the path is empty and the rights
        // are cleared.
        const auto found =
            std::find_if(pUser->m_DirectoryArray.cbegin(), pUser->m_DirectoryArray.cend(),
                         [](const CDirectory& folder) { return folder.m_bIsHomeDir; });
        if (found != pUser->m_DirectoryArray.cend())
            pHome = &*found;
    }
    m_strHome = pHome ? pHome->m_strDir : QString();
    ShowHome(m_strHome);
    if (pHome)
        m_pRights->Show(*pHome);
    else
        m_pRights->Clear();
}

// Writes only what this page edits; the account's other fields and its folders that are not home
// keep their values.
void CAccountPage1::CopyTo(CUser& user) const
{
    user.m_bAccountDisabled = m_pDisabled->isChecked();
    user.m_bAllowChangePassword = m_pChangePassword->isChecked();
    user.m_bIsAdministrator = m_pAdministrator->isChecked();
    // An account without folders gets its home entry here once a path has been accepted. The loop
    // below then fills in its path and rights like those of an existing one.
    if (user.m_DirectoryArray.isEmpty() && !m_strHome.isEmpty()) {
        CDirectory home;
        home.m_bIsHomeDir = true;
        user.m_DirectoryArray.append(home);
    }
    for (CDirectory& folder : user.m_DirectoryArray) {
        if (!folder.m_bIsHomeDir)
            continue;
        // Takes the accepted path, not the text of the box, so a half-typed path never reaches the
        // account.
        folder.m_strDir = m_strHome;
        m_pRights->CopyTo(folder);
    }
}

// Runs after the click has already changed the box, so a refusal has to untick it again;
// setChecked emits no clicked, so this does not run twice. Taking the right away is not
// questioned.
void CAccountPage1::ConfirmAdministrator()
{
    if (m_pAdministrator->isChecked() &&
        !CUserPrompts::AskYesNo(
            this, AccountCaption(),
            u"您確定要將遠端管理權限授權給這個使用者？\n"
            u"具有遠端管理能力的使用者，將具有完整的伺服器與檔案系統控制能力。"_s)) {
        m_pAdministrator->setChecked(false);
        return;
    }
    emit Edited();
}

// The text of the box when the operator has finished with it: Enter, or the
// focus left the box.
void CAccountPage1::TakeTypedHome()
{
    // editingFinished also comes when nothing was typed. The comparison keeps merely passing
    // through the box from warning about a stored folder that has gone missing, or from reporting
    // an edit.
    if (m_pHome->text() != m_strHome && TakeHome(m_pHome->text()))
        emit Edited();
}

void CAccountPage1::BrowseHome()
{
    const QString path = CUserPrompts::AskFolder(this, u"選取目錄："_s, m_pHome->text());
    if (path.isEmpty())
        return;
    ShowHome(path);
    // Done before Edited is emitted, so a receiver that calls CopyTo already finds the list right
    // set.
    if (m_pRights->GrantsNoFileRight())
        m_pRights->Grant(&CDirectory::m_bAllowList);
    if (TakeHome(path))
        emit Edited();
}

// A path naming no folder is refused and the stored one shown again.
bool CAccountPage1::TakeHome(const QString& path)
{
    if (!IsExistingFolder(path)) {
        CUserPrompts::ShowWarning(this, AccountCaption(), MissingFolderText(path));
        ShowHome(m_strHome);
        return false;
    }
    m_strHome = StoredFolderPath(path);
    return true;
}

// setText emits textChanged only when the text differs. The direct call refreshes the colour for
// an unchanged path too, whose folder may have appeared or vanished since.
void CAccountPage1::ShowHome(const QString& path)
{
    m_pHome->setText(path);
    MarkMissingHome();
}

// Shows a path in red while it names no folder, and in the page's own text colour otherwise.
// Typing toward a valid path may therefore pass through red.
void CAccountPage1::MarkMissingHome()
{
    SetWidgetColor(*m_pHome, QPalette::Text,
                   IsExistingFolder(m_pHome->text()) ? palette().color(QPalette::Text)
                                                     : QColor(Qt::red));
}
