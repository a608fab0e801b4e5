#pragma once

#include <QToolBar>

// The main window's tool bar on the window's blue: a top-to-bottom gradient
// with the blue look on (the default), plain blue with it off; button text in
// pale yellow, the button under the mouse framed in the highlight colour.
class CBlueToolBar : public QToolBar
{
    Q_OBJECT

public:
    explicit CBlueToolBar(QWidget* parent = nullptr);

    void SetBlueLook(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_bBlueLook = true;
};
