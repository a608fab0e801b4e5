/*
 * Opens the context menus of the admin window's pages by emitting the views' menu signal, then
 * reads the popup back as a list of command numbers. The window is set up and shown anew for each
 * test and each data row. requestMenu triggers a menu, OpenMenu finds the visible one and Items
 * flattens it for the comparison, so order and separators count too.
 */
#include "AdminWindowFixture.h"
#include "admin/CommandIds.h"

#include <QMenu>

using namespace Qt::StringLiterals;

namespace {
// The menu's items as command numbers, 0 for a separator.
QList<int> Items(const QMenu& menu)
{
    // An action without data would read as 0 as well, so a real command must not have the number
    // 0.
    QList<int> items;
    for (const QAction* pAction : menu.actions())
        items << (pAction->isSeparator() ? 0 : pAction->data().toInt());
    return items;
}

QMenu* OpenMenu(QWidget& window)
{
    // Menus may exist as hidden children of the window, so visibility decides; nullptr means that
    // no menu was opened.
    for (QMenu* pMenu : window.findChildren<QMenu*>()) {
        if (pMenu->isVisible())
            return pMenu;
    }
    return nullptr;
}
} // namespace

// The context menus of the monitoring pages: what each holds, and when the
// online users page opens its menu at all.
class TestPageMenus : public QObject
{
    Q_OBJECT

private:
    AdminWindowFixture m_Fixture;

    QAbstractItemView& view(int nControlId)
    {
        return *m_Fixture.Find<QAbstractItemView>(nControlId);
    }
    void requestMenu(int nControlId)
    {
        // The callers look for the menu right after this, so the page has to open it without
        // blocking; a menu run with exec() would hold the test here.
        emit view(nControlId).customContextMenuRequested(QPoint(5, 5));
    }

private slots:
    void init()
    {
        QVERIFY(m_Fixture.SetUp());
        m_Fixture.Open();
        m_Fixture.Window().show();
        QVERIFY(QTest::qWaitForWindowExposed(&m_Fixture.Window()));
    }
    void cleanup() { m_Fixture.TearDown(); }

    void items_data()
    {
        QTest::addColumn<int>("controlId");
        QTest::addColumn<QList<int>>("items");
        QTest::newRow("trace")
            << 1000
            << QList<int>{
                   Command::TraceCopy,     Command::TraceExport,   0, Command::TraceClear,      0,
                   Command::TraceShowDate, Command::TraceShowTime, 0, Command::TraceNewestFirst};
        QTest::newRow("statistics counters")
            << 1062 << QList<int>{Command::StatisticsRefresh, Command::StatisticsZero};
        QTest::newRow("statistics records")
            << 1063 << QList<int>{Command::StatisticsRefresh, Command::StatisticsZero};
        QTest::newRow("guest messages")
            << 1122
            << QList<int>{Command::MessagesCopy, Command::MessagesExport, 0,
                          Command::MessagesDelete};
    }

    void items()
    {
        QFETCH(int, controlId);
        QFETCH(QList<int>, items);
        requestMenu(controlId);
        QMenu* pMenu = OpenMenu(m_Fixture.Window());
        QVERIFY(pMenu);
        QCOMPARE(Items(*pMenu), items);
        pMenu->close();
    }

    // Only with a selected row.
    void onlineUsersMenuNeedsSelection()
    {
        // The row is made by calling the handler directly, since the menu needs a row but no
        // client behind it.
        m_Fixture.Window().OnUserConnect(7, u"bob"_s, u"10.0.0.1"_s);
        requestMenu(1001);
        // A row is in the list but not selected, so its mere presence must not open the menu.
        QVERIFY(!OpenMenu(m_Fixture.Window()));
        QAbstractItemView& list = view(1001);
        list.selectionModel()->select(list.model()->index(0, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
        requestMenu(1001);
        QMenu* pMenu = OpenMenu(m_Fixture.Window());
        QVERIFY(pMenu);
        // The parentheses keep the commas inside the braces from splitting the macro's arguments.
        QCOMPARE(Items(*pMenu),
                 (QList<int>{Command::OnlineDisconnect, Command::OnlineBlockAddress}));
        pMenu->close();
    }
};

QTEST_MAIN(TestPageMenus)
#include "tst_pagemenus.moc"
