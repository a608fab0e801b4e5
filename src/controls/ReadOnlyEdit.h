#pragma once

#include <QLineEdit>

// A read-only text field whose text and background colours are set by the
// page rather than taken from the read-only look of the desktop.
class CReadOnlyEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit CReadOnlyEdit(QWidget* parent = nullptr);

    void SetTextColor(const QColor& color);
    void SetBackgroundColor(const QColor& color);
};
