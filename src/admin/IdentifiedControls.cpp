/*
 * Builds edits for numbers and ports whose validators refuse wrong characters during typing but
 * let an empty edit through, leaving that case to the code that reads the edit, with
 * TellNumberWanted for the message.
 */
#include "admin/IdentifiedControls.h"

#include "admin/UserPrompts.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <algorithm>

namespace {
constexpr int HighestPort = 65535;

// Empty is acceptable, as in the other number edits: reading the edit then
// tells the operator that a number is wanted.
class CPortValidator : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString& rInput, int& /*rPosition*/) const override
    {
        if (rInput.isEmpty())
            return Acceptable;
        // Needed beside toInt, which would also take a sign, as in "+21".
        const bool bDigits = std::all_of(rInput.cbegin(), rInput.cend(),
                                         [](QChar ch) { return ch >= u'0' && ch <= u'9'; });
        bool bNumber = false;
        // Digits too many for an int leave bNumber false, so they are refused as well.
        const int nPort = rInput.toInt(&bNumber);
        // Invalid rather than Intermediate makes the edit drop the key: 7000 stays when another 0
        // would give 70000. Port 0 passes.
        return bDigits && bNumber && nPort <= HighestPort ? Acceptable : Invalid;
    }
};
} // namespace

QLineEdit* NewNumberEdit(int nControlId, const QString& name)
{
    auto* pEdit = Identified(new QLineEdit, nControlId, name);
    // The pattern sets no upper limit, so the digits can exceed an int.
    pEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), pEdit));
    return pEdit;
}

QLineEdit* NewPortEdit(int nControlId, const QString& name)
{
    auto* pEdit = Identified(new QLineEdit, nControlId, name);
    pEdit->setValidator(new CPortValidator(pEdit));
    return pEdit;
}

void TellNumberWanted(QWidget& control, bool bUnsigned)
{
    CUserPrompts::ShowWarning(control.window(), QStringLiteral("Quillon Tarvex"),
                              bUnsigned ? QStringLiteral("Enter a positive integer.")
                                        : QStringLiteral("Enter an integer."));
    control.setFocus();
}
