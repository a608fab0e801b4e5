/*
 * Shows a small list with a progress column and samples its pixels: the filled part, the rest, the
 * frame, the selection and the percent text. Every test gets a fresh model with the rows 50, -1
 * and 100 and a list of fixed column widths, so sample positions can be worked out by hand. Cell
 * turns a row into the rectangle of its progress cell in the viewport, and the tests measure from
 * there.
 */
#include "controls/BlueListCtrl.h"
#include "gui/PixelCheck.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Bar is the colour of both the filled part and the frame. On a selected row the filled part stays
// Bar while the unfilled part changes from Rest to SelectedRest.
const QColor Bar(0, 0, 130);
const QColor Rest(239, 243, 255);
const QColor SelectedRest(214, 222, 247);
const QColor Selection(49, 106, 197);
} // namespace

class TestProgressColumn : public QObject
{
    Q_OBJECT

private:
    // The view does not own its model, so both are held here, and cleanup releases the view before
    // the model it shows.
    std::unique_ptr<CBlueListCtrl> m_pList;
    std::unique_ptr<QStandardItemModel> m_pModel;

    QRect Cell(int row) { return m_pList->visualRect(m_pModel->index(row, 1)); }

private slots:
    void init()
    {
        m_pModel = std::make_unique<QStandardItemModel>(0, 2);
        for (const QString& percent : {u"50"_s, u"-1"_s, u"100"_s})
            m_pModel->appendRow({new QStandardItem(u"user"_s), new QStandardItem(percent)});
        m_pList = std::make_unique<CBlueListCtrl>();
        m_pList->setModel(m_pModel.get());
        m_pList->setColumnWidth(0, 100);
        // 204 pixels leave 198 for the inner part after 3 on each side, so 50 percent is exactly
        // 99 columns.
        m_pList->setColumnWidth(1, 204);
        // Otherwise the last column would stretch to fill the 400 pixel list and the 204 would be
        // lost.
        m_pList->header()->setStretchLastSection(false);
        m_pList->resize(400, 200);
        m_pList->SetProgressColumn(1);
        m_pList->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_pList.get()));
    }

    void cleanup()
    {
        m_pList.reset();
        m_pModel.reset();
    }

    void cell_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<int>(
            "x"); // from the cell's left; the bar's inner part is 3..200, 198 wide
        QTest::addColumn<QColor>("color");

        QTest::newRow("frame beside the rest") << 0 << false << 201 << Bar;
        QTest::newRow("50: filled start") << 0 << false << 5 << Bar;
        // At 50 percent the filled columns are 3 to 101 and the rest is 102 to 200; this row and
        // the next sample both sides of that border.
        QTest::newRow("50: last filled column") << 0 << false << 3 + 99 - 1 << Bar;
        QTest::newRow("50: first column of the rest") << 0 << false << 3 + 99 << Rest;
        QTest::newRow("50: rest") << 0 << false << 195 << Rest;
        QTest::newRow("50 selected: filled") << 0 << true << 5 << Bar;
        QTest::newRow("50 selected: rest") << 0 << true << 195 << SelectedRest;
        QTest::newRow("100: all filled") << 2 << false << 195 << Bar;
        QTest::newRow("-1: blank") << 1 << false << 5 << QColor(Qt::white);
        QTest::newRow("-1 selected: the row's selection") << 1 << true << 5 << Selection;
    }

    void cell()
    {
        QFETCH(int, row);
        QFETCH(bool, selected);
        QFETCH(int, x);
        QFETCH(QColor, color);
        if (selected)
            m_pList->setCurrentIndex(m_pModel->index(row, 0));
        // Samples are taken three pixels below the cell's top, inside the bar but clear of the
        // percent text in its middle.
        const QRect cell = Cell(row);
        QCOMPARE(
            PixelMismatch(*m_pList->viewport(), QPoint(cell.left() + x, cell.top() + 3), color, 0),
            QString());
    }

    void percentTextTakesTheColourOfWhatItCrosses()
    {
        const QRect cell = Cell(0);
        // The first unfilled column of the 50 percent bar. QRect includes both corner points, so
        // the left half ends at middle - 1. The 4 pixel margins keep the frame out of the counts.
        const int middle = cell.left() + 3 + 99;
        const QRect filledHalf(QPoint(cell.left() + 4, cell.top() + 4),
                               QPoint(middle - 1, cell.bottom() - 4));
        const QRect restHalf(QPoint(middle, cell.top() + 4),
                             QPoint(cell.right() - 4, cell.bottom() - 4));
        // Red alone tells the colours apart: it is 0 in the bar and 239 in the rest. Light pixels
        // in the filled half, or dark ones in the other, can only come from the text.
        auto light = [](const QColor& c) { return c.red() > 128; };
        auto dark = [](const QColor& c) { return c.red() < 128; };
        QVERIFY(CountPixels(*m_pList->viewport(), filledHalf, light) > 0);
        QVERIFY(CountPixels(*m_pList->viewport(), restHalf, dark) > 0);
        QCOMPARE(CountPixels(*m_pList->viewport(), Cell(1), dark), 0); // -1 draws no text either
    }

    void withoutProgressColumnTheCellIsText()
    {
        m_pList->SetProgressColumn(-1);
        const QRect cell = Cell(0);
        // This point lies 199 pixels into the cell, where a bar at 50 percent would show its rest
        // colour; plain white proves that no bar is drawn.
        QCOMPARE(PixelMismatch(*m_pList->viewport(), QPoint(cell.right() - 4, cell.top() + 3),
                               Qt::white, 0),
                 QString());
    }

    void selectedRowIsWhiteOnBlue()
    {
        m_pList->setCurrentIndex(m_pModel->index(0, 0));
        const QRect name = m_pList->visualRect(m_pModel->index(0, 0));
        // Near the right edge, past the short name, only the row's background is seen.
        QCOMPARE(PixelMismatch(*m_pList->viewport(), QPoint(name.right() - 2, name.top() + 2),
                               Selection, 0),
                 QString());
        // The selection colour stays below 200 in all three channels, so only text pixels count;
        // the margin below 255 lets in softened letter edges.
        auto white = [](const QColor& c) {
            return c.red() > 200 && c.green() > 200 && c.blue() > 200;
        };
        QVERIFY(CountPixels(*m_pList->viewport(), name, white) > 0);
    }
};

QTEST_MAIN(TestProgressColumn)
#include "tst_progresscolumn.moc"
