/*
 * Fixes the field as read-only and maps its text and background colours to the Text and Base
 * palette roles.
 */
#include "controls/ReadOnlyEdit.h"

#include "controls/WidgetColor.h"

CReadOnlyEdit::CReadOnlyEdit(QWidget* parent) : QLineEdit(parent)
{
    setReadOnly(true);
}

void CReadOnlyEdit::SetTextColor(const QColor& color)
{
    SetWidgetColor(*this, QPalette::Text, color);
}

void CReadOnlyEdit::SetBackgroundColor(const QColor& color)
{
    SetWidgetColor(*this, QPalette::Base, color);
}
