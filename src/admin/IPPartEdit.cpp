#include "admin/IPPartEdit.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>

using namespace Qt::StringLiterals;

namespace {
constexpr int MaxPartLength = 3;
constexpr int PartWidth = 42;
} // namespace

CIPPartEdit::CIPPartEdit(QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(MaxPartLength);
    setFixedWidth(PartWidth);
    setAlignment(Qt::AlignCenter);
    // Typed or pasted, every other character is refused; Backspace, Tab and
    // the keys that move the cursor work as usual. An input method could
    // commit any text past the validator's checks of single keys.
    setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9*]*"_s), this));
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void CIPPartEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->text() != u"."_s) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    if (m_pNext) {
        m_pNext->setFocus(Qt::TabFocusReason);
        m_pNext->selectAll();
    }
    event->accept();
}
