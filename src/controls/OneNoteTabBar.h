#pragma once

#include <QTabBar>

// Tabs drawn as slanted notebook tabs, each in the colours of its place in a
// cycle of eight: the ninth tab looks like the first again. The selected tab
// stands a little taller with a bold title and opens onto the page below; the
// tab under the mouse shows its darker colour.
class COneNoteTabBar : public QTabBar
{
    Q_OBJECT

public:
    explicit COneNoteTabBar(QWidget* parent = nullptr);

    struct TabColors
    {
        QColor light; // the tab's face
        QColor dark;  // the face while the mouse is over it
    };
    static TabColors ColorsOf(int tab);

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont TitleFont(bool selected) const;
    QPolygon TabOutline(const QRect& rect) const;
    void PaintTab(QPainter& painter, int index) const;

    int m_nHotTab = -1; // tab under the mouse; -1: none
};
