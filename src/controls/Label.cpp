/*
 * Restyles a label by copying its current font, changing one property and setting the copy back,
 * so earlier settings survive. Hovering changes only the drawn underline; the caller's choice
 * stays in m_bUnderline.
 */
#include "controls/Label.h"

#include "controls/WidgetColor.h"

CLabel::CLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void CLabel::SetFontFace(const QString& face)
{
    ChangeFont([&](QFont& f) { f.setFamilies({face}); });
}

void CLabel::SetFontHeight(int pixels)
{
    ChangeFont([&](QFont& f) { f.setPixelSize(pixels); });
}

void CLabel::SetFontBold(bool bold)
{
    ChangeFont([&](QFont& f) { f.setBold(bold); });
}

void CLabel::SetFontUnderline(bool underline)
{
    // Recorded separately because font() also carries the hover underline, so leaveEvent could not
    // tell the two apart.
    m_bUnderline = underline;
    ShowUnderline(underline);
}

void CLabel::SetTextColor(const QColor& color)
{
    SetWidgetColor(*this, QPalette::WindowText, color);
}

void CLabel::ShowUnderline(bool underline)
{
    ChangeFont([&](QFont& f) { f.setUnderline(underline); });
}

void CLabel::enterEvent(QEnterEvent* event)
{
    ShowUnderline(true);
    QLabel::enterEvent(event);
}

void CLabel::leaveEvent(QEvent* event)
{
    ShowUnderline(m_bUnderline);
    QLabel::leaveEvent(event);
}
