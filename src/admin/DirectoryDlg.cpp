#include "admin/DirectoryDlg.h"

#include "admin/AccountControlIds.h"
#include "admin/AccountRules.h"
#include "admin/PermissionBoxes.h"
#include "admin/UserPrompts.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
QLineEdit* NewField(QWidget* pParent, const QString& text, const QString& name, int nControlId)
{
    auto* pField = new QLineEdit(text, pParent);
    pField->setObjectName(name);
    pField->setProperty("controlId", nControlId);
    return pField;
}
} // namespace

CDirectoryDlg::CDirectoryDlg(const QString& title, const CDirectory& folder, QWidget* parent)
    : QDialog(parent),
      m_pPath(NewField(this, folder.m_strDir, u"pathField"_s, AccountControl::FolderPath)),
      m_pAlias(NewField(this, folder.m_strAlias, u"aliasField"_s, AccountControl::Alias)),
      m_pRights(new CPermissionBoxes(CPermissionBoxes::EditorBoxes(AccountControl::FolderRights), this))
{
    setWindowTitle(title);
    setObjectName(u"directoryDialog"_s);
    m_pRights->Show(folder);
    m_pPath->setMinimumWidth(300);

    auto* pBrowse = new QPushButton(u"..."_s, this);
    pBrowse->setObjectName(u"browseButton"_s);
    pBrowse->setProperty("controlId", AccountControl::BrowseFolder);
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

    auto* pButtons = new QDialogButtonBox(this);
    m_pOk = pButtons->addButton(u"OK"_s, QDialogButtonBox::AcceptRole);
    m_pOk->setObjectName(u"okButton"_s);
    m_pOk->setProperty("controlId", AccountControl::OkButton);
    m_pOk->setDefault(true);
    QPushButton* pCancel = pButtons->addButton(u"Cancel"_s, QDialogButtonBox::RejectRole);
    pCancel->setObjectName(u"cancelButton"_s);
    pCancel->setProperty("controlId", AccountControl::CancelButton);
    connect(pButtons, &QDialogButtonBox::accepted, this, &CDirectoryDlg::accept);
    connect(pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pPath, &QLineEdit::textChanged, this, &CDirectoryDlg::EnableOk);
    connect(m_pAlias, &QLineEdit::textChanged, this, &CDirectoryDlg::EnableOk);
    EnableOk();

    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(pPathGroup);
    pLayout->addWidget(pAliasGroup);
    pLayout->addWidget(pRightsGroup);
    pLayout->addWidget(pButtons);
}

CDirectory CDirectoryDlg::Folder() const
{
    CDirectory folder;
    folder.m_strDir = StoredFolderPath(m_pPath->text());
    folder.m_strAlias = m_pAlias->text();
    m_pRights->CopyTo(folder);
    return folder;
}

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
    if (path.isEmpty())
        return;
    if (!IsExistingFolder(path)) {
        CUserPrompts::ShowWarning(this, AccountCaption(), MissingFolderText(path));
        return;
    }
    m_pPath->setText(StoredFolderPath(path));
    if (m_pAlias->text().isEmpty())
        m_pAlias->setText(ProposedAlias(path));
}

void CDirectoryDlg::EnableOk()
{
    m_pOk->setEnabled(!m_pPath->text().isEmpty() && !m_pAlias->text().isEmpty());
}
