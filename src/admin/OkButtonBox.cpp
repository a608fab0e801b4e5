/*
 * Creates a button box owned by the dialog and connects its accepted signal; the caller still has
 * to place the returned box in a layout.
 */
#include "admin/OkButtonBox.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

QDialogButtonBox* CreateOkButtonBox(QDialog* pDialog, const QString& text)
{
    auto* pButtons = new QDialogButtonBox(pDialog);
    QPushButton* pOk = pButtons->addButton(text, QDialogButtonBox::AcceptRole);
    pOk->setDefault(true);
    pOk->setObjectName(QStringLiteral("okButton"));
    QObject::connect(pButtons, &QDialogButtonBox::accepted, pDialog, &QDialog::accept);
    return pButtons;
}
