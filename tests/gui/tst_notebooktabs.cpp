/*
 * Tests a notebook-style tab control by its painted pixels and by the page it shows. Every test
 * starts with a new control of nine tabs, each with its own page. The drawing tests select a tab,
 * move the mouse and compare single pixels exactly, with a tolerance of 0. The selection test
 * switches pages by a click and through the accessibility interface, and expects both ways to end
 * in the same state.
 */
#include "controls/OneNoteTabBar.h"
#include "controls/OneNoteTabCtrl.h"
#include "gui/PixelCheck.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <QTest>

using namespace Qt::StringLiterals;

class TestNotebookTabs : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<COneNoteTabCtrl> m_pTabs;
    // Plain pointers to pages handed to the control. The test deletes only the control, so the
    // entries are stale after cleanup() and init() clears them before adding new ones.
    QList<QWidget*> m_Pages;

    QTabBar& bar() { return *m_pTabs->TabBar(); }
    // Inside tab i, right of its centred title, above the bottom line.
    QPoint FacePoint(int tab) { return bar().tabRect(tab).bottomRight() - QPoint(3, 3); }

private slots:
    void init()
    {
        m_pTabs = std::make_unique<COneNoteTabCtrl>();
        m_Pages.clear();
        // Nine tabs are one more than the eight colour pairs, so the last one shows that the
        // colours start over.
        for (int i = 0; i < 9; ++i) {
            m_Pages << new QLabel(u"Page %1"_s.arg(i + 1));
            QCOMPARE(m_pTabs->AddPage(u"Tab %1"_s.arg(i + 1), m_Pages.last()), i);
        }
        m_pTabs->resize(900, 300);
        m_pTabs->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_pTabs.get()));
    }

    void cleanup() { m_pTabs.reset(); }

    void tabColors_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QColor>("light");
        QTest::addColumn<QColor>("dark");
        QTest::newRow("first") << 0 << QColor(220, 229, 247) << QColor(142, 171, 229);
        QTest::newRow("second") << 1 << QColor(255, 244, 214) << QColor(255, 220, 122);
        QTest::newRow("fourth") << 3 << QColor(251, 226, 226) << QColor(240, 162, 162);
        QTest::newRow("eighth") << 7 << QColor(243, 230, 236) << QColor(217, 174, 194);
        // Index 8 expects the same pair as index 0.
        QTest::newRow("ninth takes the first's")
            << 8 << QColor(220, 229, 247) << QColor(142, 171, 229);
    }

    void tabColors()
    {
        QFETCH(int, tab);
        QFETCH(QColor, light);
        QFETCH(QColor, dark);
        // Some tab other than the tested one has to be selected, so that the tested one can be
        // seen unselected: tab 4, or 5 if tab 4 itself is tested.
        const int otherTab = tab == 4 ? 5 : 4;
        bar().setCurrentIndex(otherTab);
        QCOMPARE(PixelMismatch(bar(), FacePoint(tab), light, 0), QString());

        QTest::mouseMove(&bar(), bar().tabRect(tab).center());
        // The highlight follows from mouse events, so this polls until the dark colour appears.
        // The selected tab is then checked to have kept its light colour.
        QTRY_COMPARE(PixelMismatch(bar(), FacePoint(tab), dark, 0), QString());
        QCOMPARE(
            PixelMismatch(bar(), FacePoint(otherTab), COneNoteTabBar::ColorsOf(otherTab).light, 0),
            QString());

        // The selected tab is not highlighted under the mouse.
        bar().setCurrentIndex(tab);
        // The mouse has not moved since the hover check, so selection alone must turn the dark
        // face light again.
        QCOMPARE(PixelMismatch(bar(), FacePoint(tab), light, 0), QString());
    }

    void outline()
    {
        // Selecting tab 0 leaves tab 2 unselected and without a selected neighbour that could
        // cover its edges.
        bar().setCurrentIndex(0);
        const QRect tab = bar().tabRect(2);
        const int top = tab.top() + 3; // unselected tabs stand lower
        QCOMPARE(PixelMismatch(bar(), QPoint(tab.center().x(), top), QColor(59, 97, 156), 0),
                 QString());
        QCOMPARE(PixelMismatch(bar(), QPoint(tab.center().x(), top + 1), QColor(Qt::white), 0),
                 QString());
        QCOMPARE(
            PixelMismatch(bar(), QPoint(tab.right(), tab.center().y()), QColor(59, 97, 156), 0),
            QString());
        // One pixel further in from the blue border runs a white line, on the right side as at the
        // top.
        QCOMPARE(
            PixelMismatch(bar(), QPoint(tab.right() - 1, tab.center().y()), QColor(Qt::white), 0),
            QString());
    }

    void selectedTabShowsItsPage()
    {
        // Nothing has been selected yet, so the page added first must be current.
        QCOMPARE(m_pTabs->CurrentPage(), m_Pages[0]);
        QTest::mouseClick(&bar(), Qt::LeftButton, {}, bar().tabRect(8).center());
        QCOMPARE(m_pTabs->CurrentPage(), m_Pages[8]);
        QVERIFY(m_Pages[8]->isVisible());
        QVERIFY(!m_Pages[0]->isVisible());
        // The page's top is mapped into the control's coordinates, while geometry() is relative to
        // the bar's parent. The comparison therefore needs the bar to be a direct child of the
        // control.
        QVERIFY(m_Pages[8]->mapTo(m_pTabs.get(), QPoint(0, 0)).y() > bar().geometry().bottom());

        QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(&bar());
        QAccessibleInterface* third = tabs->child(2);
        QCOMPARE(third->text(QAccessible::Name), u"Tab 3"_s);
        // A press through accessibility must switch the page just as a mouse click does, hiding
        // the page shown before. The interfaces belong to Qt's accessibility cache and are not
        // deleted here.
        third->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(m_pTabs->CurrentPage(), m_Pages[2]);
        QVERIFY(!m_Pages[8]->isVisible());
    }
};

QTEST_MAIN(TestNotebookTabs)
#include "tst_notebooktabs.moc"
