/*
 * Checks two clickable controls, a text link and a picture button, with simulated mouse events. A
 * UrlCatcher is registered as the https handler for the whole run, so an address opened through
 * QDesktopServices ends up in its opened list instead of a browser. The tests then compare that
 * list, and for the link also the command signal, with what the press and release should have
 * caused.
 */
#include "controls/ButtonST.h"
#include "controls/StaticLink.h"
#include "gui/PixelCheck.h"
#include "support/UrlCatcher.h"

#include <QDesktopServices>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestLinks : public QObject
{
    Q_OBJECT

private:
    UrlCatcher m_Catcher;

private slots:
    // QDesktopServices finds the slot by its name and does not own the receiver, so "Open" must
    // stay an invokable slot of UrlCatcher and the handler is unset again before the catcher is
    // destroyed.
    void initTestCase() { QDesktopServices::setUrlHandler(u"https"_s, &m_Catcher, "Open"); }
    void cleanupTestCase() { QDesktopServices::unsetUrlHandler(u"https"_s); }
    // Runs before each data row, not once per test function, so an address opened by one row
    // cannot satisfy the next.
    void init() { m_Catcher.opened.clear(); }

    void staticLink_data()
    {
        QTest::addColumn<int>("commandId");
        QTest::addColumn<QUrl>("address");
        QTest::addColumn<QPoint>("release");
        QTest::addColumn<QList<int>>("commands");
        QTest::addColumn<QList<QUrl>>("opened");
        const QUrl help(u"https://example.org/help"_s);
        QTest::newRow("command wins over the address")
            << 150 << help << QPoint(10, 5) << QList<int>{150} << QList<QUrl>();
        QTest::newRow("address without command")
            << 0 << help << QPoint(10, 5) << QList<int>() << QList<QUrl>{help};
        QTest::newRow("neither") << 0 << QUrl() << QPoint(10, 5) << QList<int>() << QList<QUrl>();
        // The press still lands on the link at (10, 5); only the release at y = 500 misses it. A
        // command and an address are both set, and neither may fire.
        QTest::newRow("released outside")
            << 150 << help << QPoint(10, 500) << QList<int>() << QList<QUrl>();
    }

    void staticLink()
    {
        QFETCH(int, commandId);
        QFETCH(QUrl, address);
        QFETCH(QPoint, release);
        QFETCH(QList<int>, commands);
        QFETCH(QList<QUrl>, opened);
        CStaticLink link(u"Help on passive mode"_s);
        link.SetCommandId(commandId);
        link.SetAddress(address);
        link.show();
        QVERIFY(QTest::qWaitForWindowExposed(&link));
        QSignalSpy triggered(&link, &CStaticLink::CommandTriggered);
        QTest::mousePress(&link, Qt::LeftButton, {}, QPoint(10, 5));
        QTest::mouseRelease(&link, Qt::LeftButton, {}, release);
        QList<int> sent;
        for (const QList<QVariant>& call : triggered)
            sent << call.at(0).toInt();
        QCOMPARE(sent, commands);
        QCOMPARE(m_Catcher.opened, opened);
    }

    void staticLinkLooksLikeALink()
    {
        CStaticLink link(u"WWWW"_s);
        link.adjustSize();
        QCOMPARE(link.cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(link.font().underline());
        // One nearly blue pixel is enough, because font and antialiasing change the exact shades
        // and shapes.
        QVERIFY(CountPixels(link, link.rect(), Near(QColor(0, 0, 255), 40)) > 0);
    }

    void pictureButtonOpensItsAddress()
    {
        CButtonST banner;
        QPixmap picture(120, 40);
        picture.fill(Qt::darkCyan);
        banner.setIcon(QIcon(picture));
        // Icon size and picture size agree, so the picture is drawn unscaled and (60, 20) falls
        // well inside its 120 x 40 area, for the colour check as well as the click.
        banner.setIconSize(picture.size());
        banner.SetAddress(QUrl(u"https://example.org/"_s));
        banner.resize(banner.sizeHint());
        banner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&banner));
        QCOMPARE(banner.cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(PixelMismatch(banner, QPoint(60, 20), Qt::darkCyan, 0), QString());
        QTest::mouseClick(&banner, Qt::LeftButton, {}, QPoint(60, 20));
        QCOMPARE(m_Catcher.opened, QList<QUrl>{QUrl(u"https://example.org/"_s)});
    }
};

QTEST_MAIN(TestLinks)
#include "tst_links.moc"
