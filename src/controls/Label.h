#pragma once

#include <QLabel>

// Static text with its own font face, pixel height, weight, underline and
// colour; it is underlined while the mouse is over it.
class CLabel : public QLabel
{
    Q_OBJECT

public:
    explicit CLabel(const QString& text = QString(), QWidget* parent = nullptr);

    void SetFontFace(const QString& face);
    void SetFontHeight(int pixels);
    void SetFontBold(bool bold);
    void SetFontUnderline(bool underline);
    void SetTextColor(const QColor& color);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    template <typename Change> void ChangeFont(Change change)
    {
        QFont changed = font();
        change(changed);
        setFont(changed);
    }
    void ShowUnderline(bool underline);

    bool m_bUnderline = false; // as set, apart from the hover
};
