#pragma once

#include <QAbstractButton>

// A home page button: its icon (QAbstractButton's icon at its icon size) at
// the top left and white text 8 pixels to its right, on the parent's
// background. The text is underlined while the mouse is over the button;
// disabled, it takes the style's disabled look.
class CBlueButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit CBlueButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRect TextRect() const;

    bool m_bHot = false; // the mouse is over the button
};
