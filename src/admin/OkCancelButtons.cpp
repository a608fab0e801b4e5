/*
 * Appends a row of two buttons to a dialog's layout and connects them to the dialog, returning the
 * OK button so that the caller can enable or disable it.
 */
#include "admin/OkCancelButtons.h"

#include "admin/AccountControlIds.h"
#include "admin/NamedControl.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

QPushButton* AddOkCancelButtons(QDialog& dialog, QVBoxLayout& layout, const QString& okText,
                                const QString& cancelText)
{
    auto* pButtons = new QDialogButtonBox(&dialog);
    QPushButton* pOk = NamedControl(pButtons->addButton(okText, QDialogButtonBox::AcceptRole),
                                    u"okButton"_s, AccountControl::OkButton);
    NamedControl(pButtons->addButton(cancelText, QDialogButtonBox::RejectRole), u"cancelButton"_s,
                 AccountControl::CancelButton);
    pOk->setDefault(true);
    // QDialog::accept is virtual, so a dialog that overrides it, as CDirectoryDlg does, has its
    // own checks run on OK.
    QObject::connect(pButtons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(pButtons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout.addWidget(pButtons);
    return pOk;
}
