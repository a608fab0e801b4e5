/*
 * Builds an edit limited to digits by a validator that the edit owns, and answers a missing number
 * with a warning over the control's window before moving the focus to that control.
 */
#include "admin/IdentifiedControls.h"

#include "admin/UserPrompts.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

QLineEdit* NewNumberEdit(int nControlId, const QString& name)
{
    auto* pEdit = Identified(new QLineEdit, nControlId, name);
    pEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), pEdit));
    return pEdit;
}

void TellNumberWanted(QWidget& control, bool bUnsigned)
{
    CUserPrompts::ShowWarning(control.window(), QStringLiteral("Quillon Tarvex"),
                              bUnsigned ? QStringLiteral("Enter a positive integer.")
                                        : QStringLiteral("Enter an integer."));
    control.setFocus();
}
