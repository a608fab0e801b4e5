/*
 * Draws the rows of a CTaskGroups and turns mouse and keyboard input into selection, toggling and
 * task signals. Changes to groups go through RowsChanged, which refreshes layout, picture and
 * accessibility together. Input is resolved from a point to a row and then to a key; the hot,
 * selected and pressed keys are stored and turned back into rows when needed. Mouse clicks and the
 * space bar meet in ActivateRow, so both act alike.
 */
#include "controls/TaskPane.h"

#include "controls/BlueColors.h"
#include "controls/Gradient.h"
#include "controls/TaskPaneAccessible.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <utility>

namespace {
constexpr int HitInset = 12;
constexpr int TitleLeft = 10;
constexpr int IconLeft = 10;
constexpr int IconTop = 6;
constexpr int IconSize = 16;
constexpr int TaskTextLeft = 30;
constexpr int HeaderTitlePixels = 16;

QColor TaskTextColor(bool enabled)
{
    return enabled ? QColor(33, 93, 198) : QColor(192, 192, 192);
}

// Each pixel becomes its luminance grey; transparency is kept.
QPixmap Greyed(const QPixmap& pixmap)
{
    // This format stores colour unmultiplied by alpha, so the grey can be computed from the
    // channels directly, and its 32-bit pixels match the QRgb cast below.
    QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            // The weights add up to 1, which keeps the result within 0 to 255: (33, 93, 198) gives
            // 9.9 + 54.6 + 22.6, cut to 87.
            const int grey = int(0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c));
            line[x] = qRgba(grey, grey, grey, qAlpha(c));
        }
    }
    return QPixmap::fromImage(image);
}

void InstallAccessibilityOnce()
{
    // A static local is initialised on the first call only, so further panes do not install the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&CTaskPaneAccessible::Create);
        return true;
    }();
    Q_UNUSED(installed);
}
} // namespace

CTaskPane::CTaskPane(QWidget* parent) : QWidget(parent)
{
    InstallAccessibilityOnce();
    // Tracking delivers moves with no button held, which the hover needs; strong focus lets both
    // Tab and a click bring the keyboard here.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

bool CTaskPane::AddGroup(const QString& title)
{
    return RowsChanged(m_Groups.AddGroup(title));
}

bool CTaskPane::RemoveGroup(const QString& title)
{
    return RowsChanged(m_Groups.RemoveGroup(title));
}

bool CTaskPane::AddTask(const QString& groupTitle, const QString& text, int commandId,
                        const QIcon& icon)
{
    return RowsChanged(m_Groups.AddTask(groupTitle, text, commandId, icon));
}

bool CTaskPane::ExpandGroup(const QString& title, bool expand)
{
    return RowsChanged(m_Groups.SetExpanded(title, expand));
}

bool CTaskPane::SetTaskEnabled(int commandId, bool enabled)
{
    const bool found = m_Groups.SetTaskEnabled(commandId, enabled);
    // Enabling changes colours but neither rows nor heights, so a repaint is enough and
    // RowsChanged is not used.
    update();
    return found;
}

QRect CTaskPane::RowRect(int row) const
{
    const TaskPaneRow& r = m_Groups.Rows()[row];
    return QRect(0, r.nTop, width(), r.nHeight);
}

void CTaskPane::ActivateRow(int row)
{
    const TaskPaneRow& r = m_Groups.Rows()[row];
    const TaskPaneGroup& group = m_Groups.GroupOf(r);
    if (r.IsHeader()) {
        const bool expanded = !group.bExpanded;
        // SetExpanded rebuilds the row list, so r must not be used from here on. The groups
        // themselves stay in place, which keeps the group reference valid for the event below.
        RowsChanged(m_Groups.SetExpanded(group.strTitle, expanded));
        if (QAccessible::isActive()) {
            QAccessible::State changed;
            // In a state change event these flags name the states that changed, not their new
            // values; expanded and collapsed switch together, so both are set.
            changed.expanded = true;
            changed.collapsed = true;
            QAccessibleStateChangeEvent event(this, changed);
            // The child number is the header's row, looked up by key in the rebuilt list.
            event.setChild(m_Groups.RowOfKey(group.nKey));
            QAccessible::updateAccessibility(&event);
        }
        return;
    }
    const TaskPaneTask& task = m_Groups.TaskOf(r);
    if (task.bEnabled)
        emit TaskActivated(task.nCommandId);
}

QSize CTaskPane::sizeHint() const
{
    return QSize(200, m_Groups.TotalHeight());
}

QSize CTaskPane::minimumSizeHint() const
{
    // The width is 30 + 12 = 42, the text's left edge plus the right inset, so titles may be cut
    // off in a narrow pane while rows never lose height.
    return QSize(TaskTextLeft + HitInset, m_Groups.TotalHeight());
}

void CTaskPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    FillGradient(painter, rect(), BlueColors::Dark(), BlueColors::Light(), Qt::Vertical);
    for (int row = 0; row < int(m_Groups.Rows().size()); ++row) {
        if (m_Groups.Rows()[row].IsHeader())
            PaintHeader(painter, row);
        else
            PaintTask(painter, row);
    }
    if (hasFocus())
        PaintFocus(painter);
}

void CTaskPane::PaintHeader(QPainter& painter, int row) const
{
    const QRect rect = RowRect(row);
    // The hover is asked by row each time, so a key whose row is hidden in a collapsed group
    // highlights nothing.
    const bool hot = row == HotRow();
    if (hot)
        FillGradient(painter, rect, QColor(253, 198, 137), QColor(255, 247, 153), Qt::Horizontal);
    else
        FillGradient(painter, rect, BlueColors::Dark(), BlueColors::Light(), Qt::Horizontal);
    QFont titleFont = font();
    titleFont.setBold(true);
    titleFont.setPixelSize(HeaderTitlePixels);
    painter.setFont(titleFont);
    painter.setPen(hot ? BlueColors::Dark() : QColor(Qt::white));
    painter.drawText(rect.adjusted(TitleLeft, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     m_Groups.GroupOf(m_Groups.Rows()[row]).strTitle);
}

void CTaskPane::PaintTask(QPainter& painter, int row) const
{
    const TaskPaneRow& r = m_Groups.Rows()[row];
    const TaskPaneTask& task = m_Groups.TaskOf(r);
    const QRect rect = RowRect(row);
    const bool last = m_Groups.IsLastTaskOfGroup(r);
    // White side lines, and a white line under the group's last task, frame
    // the hover gradient.
    painter.fillRect(rect, Qt::white);
    if (row == HotRow()) {
        FillGradient(painter, rect.adjusted(1, 0, -1, last ? -1 : 0), QColor(255, 247, 153),
                     QColor(255, 255, 240), Qt::Horizontal);
    }
    if (!task.icon.isNull()) {
        const QPixmap icon = task.icon.pixmap(QSize(IconSize, IconSize), devicePixelRatio());
        // The pixmap may hold more pixels than 16 by 16 on a high-density screen; the target
        // rectangle keeps its size in logical pixels.
        painter.drawPixmap(QRect(rect.left() + IconLeft, rect.top() + IconTop, IconSize, IconSize),
                           task.bEnabled ? icon : Greyed(icon));
    }
    painter.setFont(font());
    painter.setPen(TaskTextColor(task.bEnabled));
    painter.drawText(rect.adjusted(TaskTextLeft, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, task.strText);
}

void CTaskPane::PaintFocus(QPainter& painter) const
{
    const int row = SelectedRow();
    // The selected key can belong to a task whose group is collapsed or gone; then there is no row
    // to frame.
    if (row < 0)
        return;
    const bool header = m_Groups.Rows()[row].IsHeader();
    painter.setPen(QPen(header ? QColor(Qt::white) : TaskTextColor(true), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so it is shrunk
    // to stay inside the hit area.
    painter.drawRect(HitRect(row).adjusted(0, 0, -1, -1));
}

// In a pane 200 wide, a header at top 0 answers from x 12 to 187 and y 12 to 36; a task row
// answers over its full height.
QRect CTaskPane::HitRect(int row) const
{
    const bool header = m_Groups.Rows()[row].IsHeader();
    return RowRect(row).adjusted(HitInset, header ? HitInset : 0, -HitInset, 0);
}

int CTaskPane::HitRow(const QPoint& pos) const
{
    const int row = m_Groups.RowAt(pos.y());
    // RowAt looks at the height alone, so the inset area must be checked as well: a point in the
    // top 12 pixels of a header lies in its row but hits nothing.
    return row >= 0 && HitRect(row).contains(pos) ? row : -1;
}

int CTaskPane::KeyAt(const QPoint& pos) const
{
    const int row = HitRow(pos);
    return row < 0 ? 0 : m_Groups.KeyOfRow(row);
}

void CTaskPane::SetHotKey(int key)
{
    // Mouse moves arrive in quick succession; leaving early while the key is unchanged avoids
    // resetting the cursor and repainting for each of them.
    if (key == m_nHotKey)
        return;
    m_nHotKey = key;
    if (key)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    update();
}

void CTaskPane::SelectRow(int row)
{
    const int key = m_Groups.KeyOfRow(row);
    if (key == m_nSelectedKey)
        return;
    m_nSelectedKey = key;
    update();
    // Assistive technology hears of the selection as focus, which holds only while the pane itself
    // has the keyboard.
    if (QAccessible::isActive() && hasFocus()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        event.setChild(row);
        QAccessible::updateAccessibility(&event);
    }
}

bool CTaskPane::RowsChanged(bool changed)
{
    if (!changed)
        return false;
    // Both size hints follow the total row height, so the parent layout has to ask for them again.
    updateGeometry();
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
    return true;
}

void CTaskPane::mouseMoveEvent(QMouseEvent* event)
{
    SetHotKey(KeyAt(event->position().toPoint()));
}

void CTaskPane::leaveEvent(QEvent*)
{
    // No move event follows once the pointer is outside, so the highlight and hand cursor are
    // cleared here.
    SetHotKey(0);
}

void CTaskPane::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int row = HitRow(event->position().toPoint());
    // A press on an empty spot stores 0 and leaves the selection as it was.
    m_nPressedKey = row < 0 ? 0 : m_Groups.KeyOfRow(row);
    if (row >= 0)
        SelectRow(row);
}

void CTaskPane::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The pressed key is cleared before any test, so a release elsewhere ends the click and cannot
    // be completed by a later one.
    const int pressedKey = std::exchange(m_nPressedKey, 0);
    const int row = HitRow(event->position().toPoint());
    // Keys are compared, not row numbers: if rows were added above between press and release, the
    // same number could mean another task.
    if (pressedKey && row >= 0 && m_Groups.KeyOfRow(row) == pressedKey)
        ActivateRow(row);
}

void CTaskPane::keyPressEvent(QKeyEvent* event)
{
    const int rows = int(m_Groups.Rows().size());
    const int selected = SelectedRow();
    switch (event->key()) {
    case Qt::Key_Up:
        // With nothing selected, Up starts at the first row; at the top it stays there.
        if (rows > 0)
            SelectRow(selected < 0 ? 0 : qMax(0, selected - 1));
        break;
    case Qt::Key_Down:
        // No selection is -1, so the sum gives row 0 without a special case; the minimum holds the
        // last row in place.
        if (rows > 0)
            SelectRow(qMin(rows - 1, selected + 1));
        break;
    case Qt::Key_Space:
        if (selected >= 0)
            ActivateRow(selected);
        break;
    default:
        // The base class ignores keys it does not use, which lets the parent widget have them.
        QWidget::keyPressEvent(event);
    }
}

void CTaskPane::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The dotted frame is painted only with focus, so gaining it needs a repaint.
    update();
}

void CTaskPane::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}
