/*
 * Drives a task pane with mouse, keyboard and accessibility calls and checks three results: the
 * rows it lists, the command numbers it signals and the pixels it paints. Before each test or data
 * row, init builds the same pane of two groups with two tasks each, and cleanup destroys it. Most
 * tests click fixed coordinates, which hold only for that fixture's row heights and order.
 * RowNames and Commands turn the pane's state and its recorded signals into lists that can be
 * compared in one step.
 */
#include "controls/TaskPane.h"
#include "gui/PixelCheck.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QPainter>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Rows of the fixture at 240 pixels wide (headers 37, tasks 25 high):
//   0 "Server" header  y   0..36    3 "Accounts" header  y  87..123
//   1 "Start"  101     y  37..61    4 "Users"    201     y 124..148
//   2 "Stop"   102     y  62..86    5 "Security" 202     y 149..173
constexpr int PaneWidth = 240;

QIcon SolidIcon(const QColor& color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// Reads the rows through the accessibility interface, in its child order. Tasks of a collapsed
// group are not among the children, so the length of this list also tells whether a group is open:
// 6 for the untouched fixture, 4 with one group collapsed.
QStringList RowNames(CTaskPane& pane)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&pane);
    QStringList names;
    for (int i = 0; i < iface->childCount(); ++i)
        names << iface->child(i)->text(QAccessible::Name);
    return names;
}

// Takes the first argument of each recorded signal, in the order of emission. Comparing the whole
// list therefore catches missing, extra and reordered commands alike.
QList<int> Commands(const QSignalSpy& spy)
{
    QList<int> commands;
    for (const QList<QVariant>& call : spy)
        commands << call.at(0).toInt();
    return commands;
}
} // namespace

class TestTaskPane : public QObject
{
    Q_OBJECT

private:
    // Holds a pane only between init and cleanup, and pane() dereferences it unchecked, so it is
    // for use inside the tests.
    std::unique_ptr<CTaskPane> m_pPane;

    CTaskPane& pane() { return *m_pPane; }

private slots:
    // Both groups are added before any task, so the "Server" tasks have to be put in ahead of an
    // existing "Accounts" header. The rows end at y 173, which leaves the lower part of the 320
    // pixel pane empty for tests that need a point outside every row. The "Accounts" tasks are
    // added without an icon.
    void init()
    {
        m_pPane = std::make_unique<CTaskPane>();
        QVERIFY(pane().AddGroup(u"Server"_s));
        QVERIFY(pane().AddGroup(u"Accounts"_s));
        QVERIFY(pane().AddTask(u"Server"_s, u"Start"_s, 101, SolidIcon(Qt::red)));
        QVERIFY(pane().AddTask(u"Server"_s, u"Stop"_s, 102, SolidIcon(Qt::red)));
        QVERIFY(pane().AddTask(u"Accounts"_s, u"Users"_s, 201));
        QVERIFY(pane().AddTask(u"Accounts"_s, u"Security"_s, 202));
        pane().resize(PaneWidth, 320);
        pane().show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane()));
    }

    void cleanup() { m_pPane.reset(); }

    // Titles are compared whole and without regard to case: "server" collides with "Server", but
    // "Servers" is a new group.
    void duplicateGroupTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("added");
        QTest::newRow("same title") << u"Server"_s << false;
        QTest::newRow("lower case") << u"server"_s << false;
        QTest::newRow("upper case") << u"ACCOUNTS"_s << false;
        QTest::newRow("longer title") << u"Servers"_s << true;
    }

    void duplicateGroupTitle()
    {
        QFETCH(QString, title);
        QFETCH(bool, added);
        QCOMPARE(pane().AddGroup(title), added);
        // A new group without tasks still shows its header, so the 6 rows become 7. A refused
        // title leaves them at 6.
        QCOMPARE(RowNames(pane()).count(), added ? 7 : 6);
    }

    void collapsingRemovesExactlyTheGroupsTasks()
    {
        QTest::mouseClick(&pane(), Qt::LeftButton, {}, QPoint(100, 20)); // "Server" header
        QCOMPARE(RowNames(pane()),
                 (QStringList{u"Server"_s, u"Accounts"_s, u"Users"_s, u"Security"_s}));

        // "Users" has moved up to the place of "Stop".
        QSignalSpy activated(m_pPane.get(), &CTaskPane::TaskActivated);
        // With "Server" collapsed, "Accounts" takes y 37 to 73 and "Users" 74 to 98, so y 86 is
        // the middle of "Users". In the expanded layout the same point belongs to "Stop", so a
        // pane still using the old positions would report 102.
        QTest::mouseClick(&pane(), Qt::LeftButton, {}, QPoint(100, 37 + 37 + 12));
        QCOMPARE(Commands(activated), QList<int>{201});

        // Expanding finds the group by title in another case and brings both hidden tasks back.
        QVERIFY(pane().ExpandGroup(u"SERVER"_s, true));
        QCOMPARE(RowNames(pane()).count(), 6);
    }

    void addedTaskFollowsTheGroupsLastTask()
    {
        QVERIFY(pane().AddTask(u"server"_s, u"Restart"_s, 103));
        // A task for an unknown group is refused, and the name list below shows that no row was
        // added for it.
        QVERIFY(!pane().AddTask(u"Nobody"_s, u"Lost"_s, 999));
        QCOMPARE(RowNames(pane()), (QStringList{u"Server"_s, u"Start"_s, u"Stop"_s, u"Restart"_s,
                                                u"Accounts"_s, u"Users"_s, u"Security"_s}));

        // The "Accounts" header now starts at 3 * 25 + 37 = 112.
        QSignalSpy activated(m_pPane.get(), &CTaskPane::TaskActivated);
        // "Restart" is the third task, at y 87 to 111, so y 100 hits it. Before the insertion this
        // point was inside the "Accounts" header.
        QTest::mouseClick(&pane(), Qt::LeftButton, {}, QPoint(100, 100));
        QCOMPARE(Commands(activated), QList<int>{103});
        QTest::mouseClick(&pane(), Qt::LeftButton, {}, QPoint(100, 112 + 20));
        // Collapsing "Accounts" takes its two tasks out of the 7 rows.
        QCOMPARE(RowNames(pane()).count(), 5);
    }

    void removedGroupTakesItsTasks()
    {
        QVERIFY(pane().RemoveGroup(u"server"_s));
        // The second removal fails because the first call, in lower case, already removed the
        // group. The last step of the test then adds the title again, which works only if the
        // removal freed it.
        QVERIFY(!pane().RemoveGroup(u"Server"_s));
        QCOMPARE(RowNames(pane()), (QStringList{u"Accounts"_s, u"Users"_s, u"Security"_s}));
        QVERIFY(pane().AddGroup(u"Server"_s));
    }

    // Each row gives a press point, a release point, the commands expected and the number of rows
    // left. The x values close in on the edges of the clickable area: with a width of 240, x 228
    // misses and 227 hits on the right, while x 5 misses and 12 hits on the left.
    void click_data()
    {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<QList<int>>("commands");
        QTest::addColumn<int>("rows");

        QTest::newRow("task") << QPoint(100, 50) << QPoint(100, 50) << QList<int>{101} << 6;
        QTest::newRow("second group's task")
            << QPoint(100, 130) << QPoint(100, 130) << QList<int>{201} << 6;
        // y 50 is in "Start" and y 75 in "Stop". A click counts only if press and release fall on
        // the same row, so neither command is sent.
        QTest::newRow("released on another task")
            << QPoint(100, 50) << QPoint(100, 75) << QList<int>() << 6;
        QTest::newRow("released below the rows")
            << QPoint(100, 50) << QPoint(100, 300) << QList<int>() << 6;
        QTest::newRow("5 px from the left edge")
            << QPoint(5, 50) << QPoint(5, 50) << QList<int>() << 6;
        QTest::newRow("12 px from the left edge")
            << QPoint(12, 50) << QPoint(12, 50) << QList<int>{101} << 6;
        QTest::newRow("12 px from the right edge")
            << QPoint(PaneWidth - 12, 50) << QPoint(PaneWidth - 12, 50) << QList<int>() << 6;
        QTest::newRow("13 px from the right edge")
            << QPoint(PaneWidth - 13, 50) << QPoint(PaneWidth - 13, 50) << QList<int>{101} << 6;
        // A header sends no command. It collapses its group instead, which leaves 6 - 2 = 4 rows.
        QTest::newRow("header") << QPoint(100, 20) << QPoint(100, 20) << QList<int>() << 4;
        // y 5 lies within the header's 37 pixels but does not react, so the header's clickable
        // part is smaller than its row.
        QTest::newRow("header's top margin")
            << QPoint(100, 5) << QPoint(100, 5) << QList<int>() << 6;
        QTest::newRow("header pressed, task released")
            << QPoint(100, 20) << QPoint(100, 50) << QList<int>() << 6;
    }

    void click()
    {
        QFETCH(QPoint, press);
        QFETCH(QPoint, release);
        QFETCH(QList<int>, commands);
        QFETCH(int, rows);
        QSignalSpy activated(m_pPane.get(), &CTaskPane::TaskActivated);
        // Press and release are sent separately because mouseClick takes only one point for both.
        QTest::mousePress(&pane(), Qt::LeftButton, {}, press);
        QTest::mouseRelease(&pane(), Qt::LeftButton, {}, release);
        QCOMPARE(Commands(activated), commands);
        QCOMPARE(RowNames(pane()).count(), rows);
    }

    void spaceBarActsOnTheSelectedRow()
    {
        QSignalSpy activated(m_pPane.get(), &CTaskPane::TaskActivated);
        QTest::keyClick(&pane(), Qt::Key_Space); // nothing selected yet
        QTest::keyClick(&pane(), Qt::Key_Down);  // "Server"
        QTest::keyClick(&pane(), Qt::Key_Down);  // "Start"
        QTest::keyClick(&pane(), Qt::Key_Down);  // "Stop"
        QTest::keyClick(&pane(), Qt::Key_Space);
        // The list holds 102 alone, which also proves that the first space, pressed with nothing
        // selected, sent no command.
        QCOMPARE(Commands(activated), QList<int>{102});

        QTest::keyClick(&pane(), Qt::Key_Up);
        QTest::keyClick(&pane(), Qt::Key_Up);
        QTest::keyClick(&pane(), Qt::Key_Up); // stays on the first row
        // The selection is now on the "Server" header, where the space bar toggles the group
        // instead of sending a command.
        QTest::keyClick(&pane(), Qt::Key_Space);
        QCOMPARE(RowNames(pane()).count(), 4);

        // A click selects too: the space bar then repeats it.
        QTest::mouseClick(&pane(), Qt::LeftButton, {}, QPoint(100, 37 + 37 + 12));
        QTest::keyClick(&pane(), Qt::Key_Space);
        // The spy has recorded since the start of the test: 102 from the keyboard, then 201 from
        // the click and 201 again from the space bar.
        QCOMPARE(Commands(activated), (QList<int>{102, 201, 201}));
    }

    // The mouse position and the sampled pixel are independent, so a row can look at the hovered
    // row itself or at one that must stay unchanged. Headers are sampled at x 0 and x 239 because
    // their colour differs from the left end to the right. Tasks are sampled at x 1 for their
    // fill, as x 0 is the white side line.
    void hover_data()
    {
        QTest::addColumn<QPoint>("mouse");
        QTest::addColumn<Qt::CursorShape>("cursor");
        QTest::addColumn<QPoint>("sample");
        QTest::addColumn<QColor>("color");

        QTest::newRow("header, left end")
            << QPoint(100, 20) << Qt::PointingHandCursor << QPoint(0, 2) << QColor(253, 198, 137);
        QTest::newRow("header, right end") << QPoint(100, 20) << Qt::PointingHandCursor
                                           << QPoint(PaneWidth - 1, 2) << QColor(255, 247, 153);
        QTest::newRow("task, left end")
            << QPoint(100, 50) << Qt::PointingHandCursor << QPoint(1, 40) << QColor(255, 247, 153);
        QTest::newRow("task's white side line")
            << QPoint(100, 50) << Qt::PointingHandCursor << QPoint(0, 40) << QColor(Qt::white);
        // "Stop" covers y 62 to 86, so y 86 is its lowest pixel row.
        QTest::newRow("last task's white bottom line")
            << QPoint(100, 75) << Qt::PointingHandCursor << QPoint(100, 86) << QColor(Qt::white);
        QTest::newRow("outside the hit area")
            << QPoint(5, 20) << Qt::ArrowCursor << QPoint(0, 2) << QColor(32, 113, 185);
        QTest::newRow("header not hovered, right end")
            << QPoint(100, 50) << Qt::PointingHandCursor << QPoint(PaneWidth - 1, 2)
            << QColor(85, 173, 219);
        QTest::newRow("task not hovered")
            << QPoint(100, 20) << Qt::PointingHandCursor << QPoint(1, 40) << QColor(Qt::white);
        QTest::newRow("background below the rows")
            << QPoint(100, 300) << Qt::ArrowCursor << QPoint(100, 319) << QColor(85, 173, 219);
    }

    void hover()
    {
        QFETCH(QPoint, mouse);
        QFETCH(Qt::CursorShape, cursor);
        QFETCH(QPoint, sample);
        QFETCH(QColor, color);
        QTest::mouseMove(&pane(), QPoint(1, 319)); // the rows' hover starts from outside them
        QTest::mouseMove(&pane(), mouse);
        // Where a hand is expected, the cursor shows that the pane has handled the move, so the
        // pixel is read only after that.
        QTRY_COMPARE(pane().cursor().shape(), cursor);
        QCOMPARE(PixelMismatch(pane(), sample, color), QString());
    }

    void disabledTaskIsGreyAndInert()
    {
        // An icon is 16 pixels wide and starts 10 from the left and 6 below the top of its row.
        // Adding 8 gives its centre: (18, 51) for "Start" and (18, 76) for "Stop".
        const QPoint startIcon(10 + 8, 37 + 6 + 8);
        const QPoint stopIcon(10 + 8, 62 + 6 + 8);
        QVERIFY(pane().SetTaskEnabled(101, false));
        QVERIFY(!pane().SetTaskEnabled(999, false));
        QCOMPARE(PixelMismatch(pane(), startIcon, QColor(76, 76, 76), 1), QString()); // 0.299 * 255
        QCOMPARE(PixelMismatch(pane(), stopIcon, QColor(Qt::red), 0), QString());
        const QRect startText(30, 37, 200, 25);
        const QRect stopText(30, 62, 200, 25);
        // The normal text colour must be absent even with the wide tolerance of 40, while the
        // colours that must be present are sought within 20. The text areas start at x 30, past
        // the icon, which ends at x 25, so icon pixels are not counted.
        QCOMPARE(CountPixels(pane(), startText, Near(QColor(33, 93, 198), 40)), 0);
        QVERIFY(CountPixels(pane(), startText, Near(QColor(192, 192, 192), 20)) > 0);
        QVERIFY(CountPixels(pane(), stopText, Near(QColor(33, 93, 198), 20)) > 0);

        QSignalSpy activated(m_pPane.get(), &CTaskPane::TaskActivated);
        QTest::mouseClick(&pane(), Qt::LeftButton, {}, QPoint(100, 50));
        QVERIFY(activated.isEmpty());
        // Enabling the task again makes the same click work, so the silence before came from the
        // disabled state and not from a missed position.
        QVERIFY(pane().SetTaskEnabled(101, true));
        QTest::mouseClick(&pane(), Qt::LeftButton, {}, QPoint(100, 50));
        QCOMPARE(Commands(activated), QList<int>{101});
    }

    void accessibleRows()
    {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&pane());
        QVERIFY(iface);
        QAccessibleInterface* server = iface->child(0);
        QAccessibleInterface* start = iface->child(1);
        // Interfaces are compared as pointers here and below, so child, indexOfChild, childAt and
        // parent have to agree on one object for each row.
        QCOMPARE(iface->indexOfChild(start), 1);
        QCOMPARE(server->role(), QAccessible::ListItem);
        QCOMPARE(start->role(), QAccessible::PushButton);
        QCOMPARE(server->parent(), iface);
        QVERIFY(server->state().expanded);
        QCOMPARE(server->rect().height(), 37);
        QCOMPARE(start->rect().height(), 25);
        // Both rect and childAt work in screen coordinates, so the centre needs no conversion.
        QCOMPARE(iface->childAt(start->rect().center().x(), start->rect().center().y()), start);

        QSignalSpy activated(m_pPane.get(), &CTaskPane::TaskActivated);
        start->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(Commands(activated), QList<int>{101});

        pane().SetTaskEnabled(102, false);
        QVERIFY(iface->child(2)->state().disabled);
        iface->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // The count stays at the 1 from "Start": pressing a disabled task through accessibility
        // sends nothing.
        QCOMPARE(activated.count(), 1);

        QCOMPARE(server->actionInterface()->actionNames(),
                 QStringList{QAccessibleActionInterface::toggleAction()});
        server->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(server->state().collapsed);
        // The interface of a hidden task can still be held by a caller, so it has to report itself
        // invalid after the collapse. The header's interface stays valid and shows the new state,
        // and "Accounts" moves up to index 1.
        QVERIFY(!start->isValid());
        QCOMPARE(iface->child(1)->text(QAccessible::Name), u"Accounts"_s);

        QTest::mouseMove(&pane(), QPoint(100, 20));
        QTRY_VERIFY(server->state().hotTracked);
    }

    void shortScrollAreaKeepsEveryRowReachable()
    {
        QScrollArea area;
        auto* pane = new CTaskPane;
        QVERIFY(pane->AddGroup(u"Server"_s));
        for (int i = 0; i < 10; ++i)
            QVERIFY(pane->AddTask(u"Server"_s, u"Task %1"_s.arg(i), 100 + i));
        // The scroll area takes ownership of the pane, which is why it was created with new and is
        // not deleted here.
        area.setWidget(pane);
        area.setWidgetResizable(true);
        area.resize(240, 120);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        // A resizable scroll area fits its widget to the viewport, but no smaller than the
        // widget's minimum. The pane must hold out for its full 287 pixels, or the lower tasks
        // could not be scrolled to.
        QCOMPARE(pane->height(), 37 + 10 * 25);

        area.ensureVisible(100, pane->height() - 1);
        QSignalSpy activated(pane, &CTaskPane::TaskActivated);
        const QPoint bottom(100, area.viewport()->height() - 5); // of what the area shows
        // Scrolled to the end, the viewport's bottom edge matches the pane's, so 5 pixels above it
        // is y 282 of the pane. The tenth task covers y 262 to 286 and has the number 100 + 9.
        QTest::mouseClick(pane, Qt::LeftButton, {}, pane->mapFrom(area.viewport(), bottom));
        QCOMPARE(Commands(activated), QList<int>{109});
    }
};

QTEST_MAIN(TestTaskPane)
#include "tst_taskpane.moc"
