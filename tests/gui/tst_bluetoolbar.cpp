/*
 * Shows a tool bar with two text buttons and checks its painting pixel by pixel: the background in
 * both looks, the button text and the frame under the mouse. A new bar is built before each test
 * and each data row, so a look set by one does not reach the next.
 */
#include "controls/BlueToolBar.h"
#include "gui/PixelCheck.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

class TestBlueToolBar : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CBlueToolBar> m_pBar;
    QToolButton* m_pButton = nullptr;

private slots:
    void init()
    {
        m_pBar = std::make_unique<CBlueToolBar>();
        m_pBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_pBar->addAction(u"Start the server"_s);
        m_pBar->addAction(u"Stop"_s);
        // The sample points depend on this size: y 39 is the bottom row, and x 495 is near the
        // right edge, away from the button under test.
        m_pBar->resize(500, 40);
        m_pBar->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_pBar.get()));
        // The button belongs to the bar and goes with it in cleanup().
        m_pButton = qobject_cast<QToolButton*>(m_pBar->widgetForAction(m_pBar->actions().first()));
        QVERIFY(m_pButton);
    }

    void cleanup() { m_pBar.reset(); }

    void background_data()
    {
        QTest::addColumn<bool>("blue");
        QTest::addColumn<int>("y");
        QTest::addColumn<QColor>("color");
        QTest::newRow("gradient top") << true << 0 << QColor(32, 113, 185);
        QTest::newRow("gradient bottom") << true << 39 << QColor(85, 173, 219);
        // Without the blue look the top colour is expected on the bottom row too.
        QTest::newRow("plain top") << false << 0 << QColor(32, 113, 185);
        QTest::newRow("plain bottom") << false << 39 << QColor(32, 113, 185);
    }

    void background()
    {
        QFETCH(bool, blue);
        QFETCH(int, y);
        QFETCH(QColor, color);
        m_pBar->SetBlueLook(blue);
        QCOMPARE(PixelMismatch(*m_pBar, QPoint(495, y), color), QString());
    }

    void buttonText()
    {
        QVERIFY(CountPixels(*m_pButton, m_pButton->rect(), Near(QColor(255, 255, 192), 30)) > 0);
    }

    void hotButtonIsFramedInTheHighlight()
    {
        const QColor highlight = m_pButton->palette().color(QPalette::Highlight);
        const QPoint edge(m_pButton->width() / 2, 0);
        QTest::mouseMove(m_pButton, m_pButton->rect().center());
        // Retried because the hover repaint arrives through the event loop. Moving off the button
        // must take the frame away again.
        QTRY_COMPARE(PixelMismatch(*m_pButton, edge, highlight, 0), QString());
        QTest::mouseMove(m_pBar.get(), QPoint(495, 20));
        QTRY_VERIFY(!PixelMismatch(*m_pButton, edge, highlight, 0).isEmpty());
    }
};

QTEST_MAIN(TestBlueToolBar)
#include "tst_bluetoolbar.moc"
