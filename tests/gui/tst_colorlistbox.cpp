/*
 * Checks the coloured list box: where inserted lines land, and how selected, plain and disabled
 * lines are painted. The painting tests count pixels close to the line's own red, using wide
 * letters so that there is enough text to find.
 */
#include "controls/ColorListBox.h"
#include "gui/PixelCheck.h"

#include <QApplication>
#include <QTest>

using namespace Qt::StringLiterals;

class TestColorListBox : public QObject
{
    Q_OBJECT

private slots:
    void linesKeepTheirPlaceAndColor()
    {
        CColorListBox list;
        list.AddLine(u"second"_s, Qt::blue);
        list.InsertLine(0, u"first"_s, Qt::red);
        // A position past the end appends. The list grows from first, second to first, second,
        // last, and position 2 then puts third before last.
        list.InsertLine(99, u"last"_s, Qt::darkGreen);
        list.InsertLine(2, u"third"_s, Qt::magenta);
        QStringList texts;
        for (int i = 0; i < list.count(); ++i)
            texts << list.item(i)->text();
        QCOMPARE(texts, (QStringList{u"first"_s, u"second"_s, u"third"_s, u"last"_s}));
        QCOMPARE(list.item(2)->foreground().color(), QColor(Qt::magenta));
    }

    void selection_data()
    {
        QTest::addColumn<bool>("custom");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("custom selection colour") << true << QColor(49, 106, 197);
        QTest::newRow("desktop highlight")
            << false << QApplication::palette().color(QPalette::Highlight);
    }

    void selection()
    {
        QFETCH(bool, custom);
        QFETCH(QColor, fill);
        CColorListBox list;
        list.resize(300, 200);
        list.AddLine(u"WWWWWWWW"_s, Qt::red);
        list.AddLine(u"WWWWWWWW"_s, Qt::red);
        // Switched on first, so the desktop row tests switching back rather than the initial
        // state.
        list.SetCustomSelectionColor(true);
        list.SetCustomSelectionColor(custom);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.item(1)->setSelected(true);

        const QRect selected = list.visualItemRect(list.item(1));
        const QRect plain = list.visualItemRect(list.item(0));
        // Sampled close to the right edge, past the short text, so that the fill alone is
        // measured.
        QCOMPARE(PixelMismatch(*list.viewport(),
                               QPoint(selected.right() - 4, selected.center().y()), fill, 0),
                 QString());
        QCOMPARE(CountPixels(*list.viewport(), selected, Near(Qt::red, 60)),
                 0); // highlight text colour instead
        // The unselected line has the same text and colour, which shows that the zero above comes
        // from the selection.
        QVERIFY(CountPixels(*list.viewport(), plain, Near(Qt::red, 60)) > 0);
    }

    void disabledLinesAreGrey()
    {
        CColorListBox list;
        list.resize(300, 200);
        list.AddLine(u"WWWWWWWW"_s, Qt::red);
        list.setEnabled(false);
        const QRect line = list.visualItemRect(list.item(0));
        QCOMPARE(CountPixels(*list.viewport(), line, Near(Qt::red, 60)), 0);
        // Finding the disabled text colour shows that the line is still painted and not merely
        // missing.
        QVERIFY(CountPixels(*list.viewport(), line,
                            Near(list.palette().color(QPalette::Disabled, QPalette::Text), 20)) >
                0);
    }
};

QTEST_MAIN(TestColorListBox)
#include "tst_colorlistbox.moc"
