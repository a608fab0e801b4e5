/*
 * Checks the fonts, colours and clicks of three small text controls, each built on the stack by
 * its own test. The label and the button sit in a window that is shown first, because they need
 * real mouse events, while the edit is checked without being shown. Colours of text are counted
 * within a tolerance, as smoothed glyph edges blend with the background.
 */
#include "controls/BlueButton.h"
#include "controls/Label.h"
#include "controls/ReadOnlyEdit.h"
#include "gui/PixelCheck.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestTextControls : public QObject
{
    Q_OBJECT

private slots:
    void labelIsUnderlinedWhileHovered_data()
    {
        QTest::addColumn<bool>("underline");
        QTest::newRow("not underlined") << false;
        QTest::newRow("underlined") << true;
    }

    void labelIsUnderlinedWhileHovered()
    {
        QFETCH(bool, underline);
        QWidget window;
        window.resize(300, 100);
        CLabel label(u"Version 0.1"_s, &window);
        label.SetFontHeight(20);
        label.SetFontBold(true);
        label.SetFontUnderline(underline);
        label.SetTextColor(QColor(200, 0, 0));
        label.setGeometry(10, 10, 200, 40);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(label.font().pixelSize(), 20);
        QVERIFY(label.font().bold());
        QVERIFY(CountPixels(label, label.rect(), Near(QColor(200, 0, 0), 40)) > 0);

        // The mouse first goes to a free spot in the window, so the next move really enters the
        // label.
        QTest::mouseMove(&window, QPoint(250, 80));
        QTest::mouseMove(&label, QPoint(20, 20));
        QTRY_VERIFY(label.font().underline());
        QTest::mouseMove(&window, QPoint(250, 80));
        // Leaving restores the underline chosen by SetFontUnderline instead of simply switching it
        // off, so the "underlined" row must still be underlined here.
        QTRY_COMPARE(label.font().underline(), underline);
    }

    void blueButton_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("whiteText");
        QTest::newRow("enabled: white text") << true << true;
        QTest::newRow("disabled: the style's disabled text") << false << false;
    }

    void blueButton()
    {
        QFETCH(bool, enabled);
        QFETCH(bool, whiteText);
        QWidget home;
        home.setAutoFillBackground(true);
        QPalette background = home.palette();
        background.setColor(QPalette::Window, QColor(32, 113, 185));
        home.setPalette(background);
        CBlueButton button(&home);
        QPixmap icon(32, 32);
        icon.fill(Qt::yellow);
        button.setIcon(QIcon(icon));
        button.setIconSize(icon.size());
        button.setText(u"Start the server"_s);
        button.setEnabled(enabled);
        button.resize(button.sizeHint());
        home.resize(300, 100);
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));

        // The least width is a 32 pixel icon, an 8 pixel gap and the text in the button's own
        // font.
        QVERIFY(button.width() >= 32 + 8 + button.fontMetrics().horizontalAdvance(button.text()));
        // The parent's blue shows between the icon and the text.
        QCOMPARE(PixelMismatch(home, button.pos() + QPoint(32 + 4, 16), QColor(32, 113, 185), 0),
                 QString());
        // Starts at x 40, past the icon and the gap, and is in the window's coordinates because
        // the window is what gets sampled. That way the parent's background behind the button is
        // part of the picture.
        const QRect text =
            QRect(button.pos() + QPoint(32 + 8, 0), QSize(button.width() - 40, button.height()));
        QCOMPARE(CountPixels(home, text, Near(Qt::white, 20)) > 0, whiteText);

        QSignalSpy clicked(&button, &QAbstractButton::clicked);
        QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(50, 10));
        // A disabled button swallows the same click, so the count is 0.
        QCOMPARE(clicked.count(), enabled ? 1 : 0);
    }

    void readOnlyEditColors()
    {
        CReadOnlyEdit edit;
        edit.setText(u"WWWWWW"_s);
        edit.SetBackgroundColor(QColor(221, 237, 254));
        edit.SetTextColor(QColor(0, 128, 0));
        edit.resize(200, 30);
        QVERIFY(edit.isReadOnly());
        // x 190 is near the right end of the 200 pixel edit, away from the left-aligned text, so
        // only the background is sampled.
        QCOMPARE(PixelMismatch(edit, QPoint(190, 15), QColor(221, 237, 254), 0), QString());
        QVERIFY(CountPixels(edit, edit.rect(), Near(QColor(0, 128, 0), 40)) > 0);
    }
};

QTEST_MAIN(TestTextControls)
#include "tst_textcontrols.moc"
