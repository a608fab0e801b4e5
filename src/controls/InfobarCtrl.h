#pragma once

#include <QIcon>
#include <QWidget>

// The page header above the page area: a two-part dark bar with the page's
// title on the left (shortened in the middle when it does not fit), a small
// triangle after it, and the page's 32x32 icon near the right edge.
class CInfobarCtrl : public QWidget
{
    Q_OBJECT

public:
    explicit CInfobarCtrl(QWidget* parent = nullptr);

    void SetTitle(const QString& title);
    QString Title() const { return m_strTitle; }
    void SetIcon(const QIcon& icon);
    // The title as drawn at the present width: room is left for the
    // triangle and the icon, and a long title loses its middle.
    QString ShownTitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont TitleFont() const;
    void PaintTriangle(QPainter& painter, int left) const;

    QString m_strTitle;
    QIcon m_Icon;
};
