#pragma once

#include <QListWidget>

// A list of text lines, each drawn in its own colour; selected lines take the
// highlight text colour and, with the custom selection colour on, the blue
// selection of the window's lists instead of the desktop's highlight.
class CColorListBox : public QListWidget
{
    Q_OBJECT

public:
    explicit CColorListBox(QWidget* parent = nullptr);

    void AddLine(const QString& text, const QColor& color);
    // An index past the end appends.
    void InsertLine(int index, const QString& text, const QColor& color);
    void SetCustomSelectionColor(bool on);
};
