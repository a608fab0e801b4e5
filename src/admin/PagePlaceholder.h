#pragma once

#include <QWidget>

// A page of the page area whose content is not built yet: its background
// colour and its title, so that switching pages already works end to end.
class CPagePlaceholder : public QWidget
{
    Q_OBJECT

public:
    CPagePlaceholder(const QString& title, const QColor& background, QWidget* parent = nullptr);
};
