/*
 * Paints its icon centred over the whole button and opens the stored address on a click; while
 * that address is unset or invalid, a click opens nothing.
 */
#include "controls/ButtonST.h"

#include <QDesktopServices>
#include <QPainter>

CButtonST::CButtonST(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_Address.isValid())
            QDesktopServices::openUrl(m_Address);
    });
}

QSize CButtonST::sizeHint() const
{
    return iconSize();
}

void CButtonST::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    icon().paint(&painter, rect(), Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
}
