// The backlog of trace lines between connection threads and the main thread:
// lines come out whole, in order, with their levels, a turn at a time, and
// what does not fit is counted instead of kept.
#include "server/TraceBacklog.h"

#include <QTest>

#include <thread>

using namespace Qt::StringLiterals;

namespace {

// The defaulted comparison checks level and text together, which lets QCOMPARE set whole lists of
// lines against each other.
struct TakenLine
{
    int nLevel;
    QString text;
    bool operator==(const TakenLine&) const = default;
};

// A turn carries its lines as one joined text plus a length for each, so this cuts the text from
// the front. Lengths 14 and 15 give "[7] RETR a.bin" and then "[7] 150 Opening". A length beyond
// what remains would break the precondition of first().
QList<TakenLine> LinesOf(const CTraceBacklog::Turn& turn)
{
    QList<TakenLine> lines;
    QStringView rest(turn.text);
    for (const CTraceBacklog::Line& line : turn.lines) {
        lines.append({line.nLevel, rest.first(line.nLength).toString()});
        rest = rest.sliced(line.nLength);
    }
    return lines;
}

} // namespace

class TestTraceBacklog : public QObject
{
    Q_OBJECT

private slots:
    void linesComeOutWholeAndInOrder()
    {
        CTraceBacklog backlog;
        QVERIFY(backlog.Add(1, u"[7] ", u"RETR a.bin"));
        // Add answers true for the line that ends the empty state. While earlier lines still wait,
        // the answer stays false.
        QVERIFY(!backlog.Add(2, u"[7] ", u"150 Opening"));
        QVERIFY(!backlog.Add(3, u"錯誤"));
        QVERIFY(!backlog.Add(0, u"[7] ", u""));
        QCOMPARE(backlog.Size(), 4);
        const CTraceBacklog::Turn turn = backlog.Take();
        QCOMPARE(LinesOf(turn), (QList<TakenLine>{{1, u"[7] RETR a.bin"_s}, {2, u"[7] 150 Opening"_s},
                                                  {3, u"錯誤"_s}, {0, u"[7] "_s}}));
        QVERIFY(!turn.bMore);
        QCOMPARE(turn.nDropped, 0);
        QCOMPARE(backlog.Size(), 0);
        QVERIFY(backlog.Add(1, u"again")); // emptied: the reader is woken again
        QCOMPARE(LinesOf(backlog.Take()), (QList<TakenLine>{{1, u"again"_s}}));
    }

    void aTurnTakesAtMostItsShare()
    {
        CTraceBacklog backlog;
        // Five lines over one share: the first turn is full and reports more, the second brings
        // the last five and reports none.
        const int nLines = CTraceBacklog::LinesPerTurn + 5;
        for (int i = 0; i < nLines; ++i)
            backlog.Add(i % 4, u"[1] "_s, QString::number(i));
        const CTraceBacklog::Turn first = backlog.Take();
        QVERIFY(first.bMore);
        QCOMPARE(first.lines.size(), std::size_t(CTraceBacklog::LinesPerTurn));
        const CTraceBacklog::Turn second = backlog.Take();
        QVERIFY(!second.bMore);
        const QList<TakenLine> lines = LinesOf(first) + LinesOf(second);
        QCOMPARE(lines.size(), nLines);
        for (int i = 0; i < nLines; ++i)
            QCOMPARE(lines[i], (TakenLine{i % 4, u"[1] "_s + QString::number(i)}));
    }

    void whatDoesNotFitIsCounted()
    {
        CTraceBacklog backlog;
        for (int i = 0; i < CTraceBacklog::MaxLines + 3; ++i)
            backlog.Add(1, u"line");
        backlog.Add(1, QString(CTraceBacklog::MaxChars, u'x')); // also beyond the characters
        QCOMPARE(backlog.Size(), CTraceBacklog::MaxLines);
        int nTaken = 0;
        int nDropped = 0;
        // Drops are summed over the turns, so the test does not depend on which turn reports them.
        // The expected 4 are the three surplus lines and the long one.
        for (bool bMore = true; bMore;) {
            const CTraceBacklog::Turn turn = backlog.Take();
            nTaken += int(turn.lines.size());
            nDropped += turn.nDropped;
            bMore = turn.bMore;
        }
        QCOMPARE(nTaken, CTraceBacklog::MaxLines);
        QCOMPARE(nDropped, 4);

        CTraceBacklog tooLong;
        // The prefix counts towards the limit: 4 + MaxChars - 3 is one character too many, even
        // for an empty backlog.
        tooLong.Add(1, u"[1] ", QString(CTraceBacklog::MaxChars - 3, u'x'));
        QCOMPARE(tooLong.Size(), 0);
        QCOMPARE(tooLong.Take().nDropped, 1);
    }

    // A connection thread adds while the reader takes (run under
    // ThreadSanitizer too): every line arrives once, in order.
    void addsOfAnotherThreadArriveInOrder()
    {
        CTraceBacklog backlog;
        constexpr int kLines = 20000;
        std::thread adder([&backlog] {
            for (int i = 0; i < kLines; ++i) {
                // Waiting for room keeps drops at zero. This is the sole adding thread, so between
                // the check and Add the size can only shrink.
                while (backlog.Size() >= CTraceBacklog::MaxLines)
                    std::this_thread::yield();
                backlog.Add(2, u"[9] "_s, QString::number(i));
            }
        });
        int nNext = 0;
        // The loop ends on the number of lines, not on bMore, because a turn may come up empty
        // while the adder is still at work.
        while (nNext < kLines) {
            const CTraceBacklog::Turn turn = backlog.Take();
            QCOMPARE(turn.nDropped, 0);
            for (const TakenLine& line : LinesOf(turn))
                QCOMPARE(line, (TakenLine{2, u"[9] "_s + QString::number(nNext++)}));
        }
        adder.join();
    }
};

QTEST_GUILESS_MAIN(TestTraceBacklog)
#include "tst_tracebacklog.moc"
