/*
 * Lays out the editor for one virtual directory and turns its fields back into a CDirectory. The
 * constructor fills the fields from the folder passed in, and from then on the widgets alone hold
 * the edited state. Each change of path or alias runs EnableOk, while the check against the disk
 * waits until accept or Browse. Callers read the result through Folder once the dialog has been
 * accepted.
 */
#include "admin/DirectoryDlg.h"

#include "admin/AccountControlIds.h"
#include "admin/AccountRules.h"
#include "admin/NamedControl.h"
#include "admin/OkCancelButtons.h"
#include "admin/PermissionBoxes.h"
#include "admin/UserPrompts.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

CDirectoryDlg::CDirectoryDlg(const QString& title, const CDirectory& folder, QWidget* parent)
    : QDialog(parent), m_pPath(NamedControl(new QLineEdit(folder.m_strDir, this), u"pathField"_s,
                                            AccountControl::FolderPath)),
      m_pAlias(NamedControl(new QLineEdit(folder.m_strAlias, this), u"aliasField"_s,
                            AccountControl::Alias)),
      m_pRights(
          new CPermissionBoxes(CPermissionBoxes::EditorBoxes(AccountControl::FolderRights), this))
{
    setWindowTitle(title);
    setObjectName(u"directoryDialog"_s);
    m_pRights->Show(folder);
    m_pPath->setMinimumWidth(300);

    auto* pBrowse = NamedControl(new QPushButton(u"..."_s, this), u"browseButton"_s,
                                 AccountControl::BrowseFolder);
    pBrowse->setMaximumWidth(32);
    connect(pBrowse, &QPushButton::clicked, this, &CDirectoryDlg::Browse);
    auto* pPathGroup = new QGroupBox(u"實體路徑"_s, this);
    auto* pPathRow = new QHBoxLayout(pPathGroup);
    pPathRow->addWidget(m_pPath, 1);
    pPathRow->addWidget(pBrowse);

    auto* pAliasGroup = new QGroupBox(u"虛擬目錄："_s, this);
    auto* pAliasRow = new QFormLayout(pAliasGroup);
    auto* pAliasLabel = new QLabel(u"別名(&A)："_s, this);
    pAliasLabel->setBuddy(m_pAlias);
    pAliasRow->addRow(pAliasLabel, m_pAlias);

    auto* pRightsGroup = new QGroupBox(u"權限"_s, this);
    (new QVBoxLayout(pRightsGroup))->addWidget(m_pRights);

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pPathGroup);
    pLayout->addWidget(pAliasGroup);
    pLayout->addWidget(pRightsGroup);
    // m_pOk must be set before the connections below, because EnableOk dereferences it.
    m_pOk = AddOkCancelButtons(*this, *pLayout, u"OK"_s, u"Cancel"_s);
    connect(m_pPath, &QLineEdit::textChanged, this, &CDirectoryDlg::EnableOk);
    connect(m_pAlias, &QLineEdit::textChanged, this, &CDirectoryDlg::EnableOk);
    // The fields got their text before the signals were connected, so the button's first state has
    // to be worked out here.
    EnableOk();
}

// Starts from a fresh CDirectory, not from the one the dialog was opened with, so only the path,
// the alias and the rights carry over.
CDirectory CDirectoryDlg::Folder() const
{
    CDirectory folder;
    folder.m_strDir = StoredFolderPath(m_pPath->text());
    folder.m_strAlias = m_pAlias->text();
    m_pRights->CopyTo(folder);
    return folder;
}

// The OK button reaches this override through the virtual QDialog::accept. Returning early keeps
// the dialog open with everything typed so far.
void CDirectoryDlg::accept()
{
    // A folder that does not exist would only fail later, at the user's login.
    if (!IsExistingFolder(m_pPath->text())) {
        CUserPrompts::ShowWarning(this, AccountCaption(), MissingFolderText(m_pPath->text()));
        m_pPath->setFocus();
        return;
    }
    QDialog::accept();
}

void CDirectoryDlg::Browse()
{
    const QString path = CUserPrompts::AskFolder(this, u"選取目錄："_s, m_pPath->text());
    // An empty path means that no folder was chosen; both fields then stay as they are.
    if (path.isEmpty())
        return;
    if (!IsExistingFolder(path)) {
        CUserPrompts::ShowWarning(this, AccountCaption(), MissingFolderText(path));
        return;
    }
    // setText emits textChanged, which also brings the OK button up to date.
    m_pPath->setText(StoredFolderPath(path));
    // An alias already entered is kept; only an empty one is filled with a proposal from the
    // chosen path.
    if (m_pAlias->text().isEmpty())
        m_pAlias->setText(ProposedAlias(path));
}

void CDirectoryDlg::EnableOk()
{
    m_pOk->setEnabled(!m_pPath->text().isEmpty() && !m_pAlias->text().isEmpty());
}
