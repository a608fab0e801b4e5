/*
 * Paints a page in one colour and puts its title in the top left corner.
 */
#include "admin/PagePlaceholder.h"

#include <QLabel>
#include <QVBoxLayout>

CPagePlaceholder::CPagePlaceholder(const QString& title, const QColor& background, QWidget* parent)
    : QWidget(parent)
{
    // Without this the widget would not fill itself with the palette's Window colour.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, background);
    setPalette(colours);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addWidget(new QLabel(title, this), 0, Qt::AlignTop | Qt::AlignLeft);
}
