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
        page.setStyleSheet(BlueControlsStyleSheet());
        QWidget* control = make();
        control->setParent(&page);
        control->setGeometry(10, 10, 150, 80);
        page.resize(200, 120);
        // The bottom edge: a group box's top edge makes room for its title.
        QCOMPARE(PixelMismatch(*control, QPoint(75, 79), QColor(127, 157, 185), 0), QString());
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
        page.setStyleSheet(BlueControlsStyleSheet());
        QWidget* choice = make();
        choice->setParent(&page);
        choice->setGeometry(10, 10, 150, 30);
        page.resize(200, 100);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const auto blue = Near(QColor(32, 113, 185), 40);
        const int textLeft = choice->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 4;
        const QRect text(textLeft, 0, choice->width() - textLeft, choice->height());
        QTest::mouseMove(choice, QPoint(40, 15));
        QTRY_VERIFY(CountPixels(*choice, text, blue) > 0);
        QTest::mouseMove(&page, QPoint(190, 90));
        QTRY_COMPARE(CountPixels(*choice, text, blue), 0);
    }
};

QTEST_MAIN(TestStyleSheet)
#include "tst_stylesheet.moc"
