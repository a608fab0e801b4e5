#include "controls/BlueStyleSheet.h"
#include "gui/PixelCheck.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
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
};

QTEST_MAIN(TestStyleSheet)
#include "tst_stylesheet.moc"
