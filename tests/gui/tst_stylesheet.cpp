/*
 * Renders single controls under the blue style sheet and checks the pixels that come out. Each
 * data row carries a factory, so a control is built only inside the test that uses it, by
 * PlaceOnStyledPage, which hands it to a page on the test's stack. The border tests read fixed
 * points of the control, while the hover tests move the mouse and count blue pixels in the text.
 */
#include "controls/BlueStyleSheet.h"
#include "gui/PixelCheck.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <functional>

using WidgetMaker = std::function<QWidget*()>;
Q_DECLARE_METATYPE(WidgetMaker)

namespace {
// A control of `size` on a page that carries the style sheet, with room
// around it for the mouse to go elsewhere.
QWidget* PlaceOnStyledPage(QWidget& page, const WidgetMaker& make, const QSize& size)
{
    page.setStyleSheet(BlueControlsStyleSheet());
    QWidget* control = make();
    // Parenting makes the page the owner, so its destructor deletes the control, and it puts the
    // control under the page's style sheet. It has to happen before the page is shown, because a
    // child added to a visible page stays hidden.
    control->setParent(&page);
    control->setGeometry(QRect(QPoint(10, 10), size));
    page.resize(size + QSize(50, 40));
    return control;
}
} // namespace

class TestStyleSheet : public QObject
{
    Q_OBJECT

private slots:
    void border_data()
    {
        QTest::addColumn<WidgetMaker>("make");
        QTest::newRow("line edit") << WidgetMaker([] { return new QLineEdit; });
        QTest::newRow("combo box") << WidgetMaker([] { return new QComboBox; });
        QTest::newRow("spin box") << WidgetMaker([] { return new QSpinBox; });
        QTest::newRow("text box") << WidgetMaker([] { return new QPlainTextEdit; });
        QTest::newRow("group box")
            << WidgetMaker([] { return new QGroupBox(QStringLiteral("Limits")); });
    }

    void border()
    {
        QFETCH(WidgetMaker, make);
        QWidget page;
        QWidget* control = PlaceOnStyledPage(page, make, QSize(150, 80));
        // The bottom edge: a group box's top edge makes room for its title.
        QCOMPARE(PixelMismatch(*control, QPoint(75, 79), QColor(127, 157, 185), 0), QString());
        // Points are the control's own: at 150 by 80, column 0 is the leftmost and row 79 the
        // lowest.
        QCOMPARE(PixelMismatch(*control, QPoint(0, 60), QColor(127, 157, 185), 0), QString());
    }

    void choiceTextTurnsBlueUnderTheMouse_data()
    {
        QTest::addColumn<WidgetMaker>("make");
        QTest::newRow("check box")
            << WidgetMaker([] { return new QCheckBox(QStringLiteral("WWWW")); });
        QTest::newRow("radio button")
            << WidgetMaker([] { return new QRadioButton(QStringLiteral("WWWW")); });
    }

    void choiceTextTurnsBlueUnderTheMouse()
    {
        QFETCH(WidgetMaker, make);
        QWidget page;
        QWidget* choice = PlaceOnStyledPage(page, make, QSize(150, 30));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const auto blue = Near(QColor(32, 113, 185), 40);
        // The counted area starts 4 pixels right of the indicator, so blue inside the check mark
        // or radio circle cannot pass for blue text.
        const int textLeft = choice->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 4;
        const QRect text(textLeft, 0, choice->width() - textLeft, choice->height());
        QTest::mouseMove(choice, QPoint(40, 15));
        QTRY_VERIFY(CountPixels(*choice, text, blue) > 0);
        QTest::mouseMove(&page, QPoint(page.width() - 5, page.height() - 5));
        QTRY_COMPARE(CountPixels(*choice, text, blue), 0);
    }
};

QTEST_MAIN(TestStyleSheet)
#include "tst_stylesheet.moc"
