/*
 * Paints the page header at a fixed size and compares single pixels with the expected colours,
 * then checks how a title too long for the width is shortened. PixelMismatch gives an empty string
 * when the pixel fits, so a failure prints its description. The tests build their own header and
 * share nothing.
 */
#include "controls/InfobarCtrl.h"
#include "gui/PixelCheck.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestPageHeader : public QObject
{
    Q_OBJECT

private slots:
    void colors_data()
    {
        QTest::addColumn<QPoint>("sample");
        QTest::addColumn<QColor>("color");
        // 400 x 40: the upper half is rows 0..19.
        QTest::newRow("top line") << QPoint(300, 0) << QColor(160, 160, 160);
        // Row 19 ends the shaded upper half; from row 20 down the background is one plain colour.
        QTest::newRow("last line of the upper half") << QPoint(300, 19) << QColor(76, 76, 76);
        QTest::newRow("lower half") << QPoint(300, 39) << QColor(30, 31, 33);
        // The 32 pixel icon covers x 366 to 397 of 400, leaving two columns free on the right; 365
        // is already background.
        QTest::newRow("icon, 34 px from the right") << QPoint(400 - 34, 20) << QColor(Qt::red);
        QTest::newRow("icon's last column") << QPoint(400 - 3, 20) << QColor(Qt::red);
        QTest::newRow("left of the icon") << QPoint(400 - 35, 25) << QColor(30, 31, 33);
    }

    void colors()
    {
        QFETCH(QPoint, sample);
        QFETCH(QColor, color);
        CInfobarCtrl header;
        header.resize(400, 40);
        QPixmap red(32, 32);
        red.fill(Qt::red);
        header.SetIcon(QIcon(red));
        header.SetTitle(u"Online users"_s);
        QCOMPARE(PixelMismatch(header, sample, color), QString());
    }

    void triangleFollowsTheTitle()
    {
        CInfobarCtrl header;
        header.resize(400, 40);
        header.SetTitle(u"Trace"_s);
        QFont bold = header.font();
        bold.setBold(true);
        bold.setPixelSize(14);
        // The title starts at x 5 in bold 14 pixel type. This font must match the header's, or the
        // computed end of the text, and with it both sample points, would be off.
        const int textEnd = 5 + QFontMetrics(bold).horizontalAdvance(u"Trace"_s);
        QCOMPARE(PixelMismatch(header, QPoint(textEnd + 8, 20), QColor(237, 237, 237), 3),
                 QString());
        // Two pixels past the text is still the gap before the triangle.
        QCOMPARE(PixelMismatch(header, QPoint(textEnd + 2, 20), QColor(30, 31, 33)), QString());
    }

    void longTitleLosesItsMiddle_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("shortened");
        QTest::newRow("wide") << 2000 << false;
        QTest::newRow("narrow") << 200 << true;
    }

    void longTitleLosesItsMiddle()
    {
        QFETCH(int, width);
        QFETCH(bool, shortened);
        const QString title = u"Beginning of a title "_s + QString(40, u'x') + u" and its end"_s;
        CInfobarCtrl header;
        header.resize(width, 40);
        header.SetTitle(title);
        const QString shown = header.ShownTitle();
        QCOMPARE(shown == title, !shortened);
        QVERIFY(shown.startsWith(u"Beg"_s));
        QVERIFY(shown.endsWith(u"end"_s));
        // The ellipsis character may appear only when something was cut out.
        QCOMPARE(shown.contains(QChar(0x2026)), shortened);
    }
};

QTEST_MAIN(TestPageHeader)
#include "tst_pageheader.moc"
