// Taking one kind of line out of the receive buffer while a command waits:
// only lines that arrive during the wait count, and the others keep their
// order for after the wait.
#include "ftp/ReceiveBuffer.h"

#include <QTest>

class TestLinesDuringWait : public QObject
{
    Q_OBJECT

private slots:
    void takesWantedLinesOfTheWait_data()
    {
        QTest::addColumn<QByteArray>("before"); // waiting when the wait begins
        QTest::addColumn<QByteArray>("during");
        QTest::addColumn<QList<QByteArray>>("taken");
        QTest::addColumn<QList<QByteArray>>("left");
        QTest::newRow("from among others")
            << QByteArray() << QByteArray("NOOP\r\nABOR\r\nSYST\r\nABOR\r\n") << QList<QByteArray>{"ABOR", "ABOR"}
            << QList<QByteArray>{"NOOP", "SYST"};
        QTest::newRow("a line from before the wait stays")
            << QByteArray("ABOR\r\n") << QByteArray("NOOP\r\n") << QList<QByteArray>{}
            << QList<QByteArray>{"ABOR", "NOOP"};
        QTest::newRow("a line ended during the wait counts")
            << QByteArray("NOOP\r\nAB") << QByteArray("OR\r\n") << QList<QByteArray>{"ABOR"}
            << QList<QByteArray>{"NOOP"};
        QTest::newRow("an unended line waits") << QByteArray() << QByteArray("ABOR") << QList<QByteArray>{}
                                               << QList<QByteArray>{};
    }

    void takesWantedLinesOfTheWait()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, during);
        CReceiveBuffer buffer;
        QVERIFY(buffer.Append(before));
        const qsizetype nWaitFrom = buffer.CompleteLinesSize();
        QVERIFY(buffer.Append(during));
        QList<QByteArray> taken;
        const auto isAbor = [](const QByteArray& line) { return line == "ABOR"; };
        while (const std::optional<QByteArray> line = buffer.TakeFirstLineWhere(isAbor, nWaitFrom))
            taken.append(*line);
        QTEST(taken, "taken");
        QList<QByteArray> remaining;
        while (const std::optional<QByteArrayView> line = buffer.FirstLine()) {
            remaining.append(line->toByteArray());
            buffer.DropLine(*line);
        }
        QTEST(remaining, "left");
    }
};

QTEST_GUILESS_MAIN(TestLinesDuringWait)
#include "tst_linesduringwait.moc"
