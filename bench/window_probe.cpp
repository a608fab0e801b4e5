// tarvex_window_probe: the program with the window, exactly as tarvex runs
// it, plus a timer that fires every 10 ms on the window's thread and notes
// how late each tick comes. A late tick is time the window could not answer
// the operator. On SIGTERM or SIGINT it prints one JSON line with the
// lateness figures and the trace page's line count, then closes the window
// the way the operator would.

#include "admin/ApplicationDlg.h"
#include "admin/CommandIds.h"
#include "app/SignalWatcher.h"
#include "app/WindowProgram.h"
#include "controls/ColorListBox.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr int kTickMs = 10;

// Lateness of the ticks so far, in milliseconds, one per tick.
class CLoopProbe : public QObject
{
public:
    explicit CLoopProbe(CApplicationDlg& window)
        : QObject(&window), m_Window(window), m_Signals({SIGTERM, SIGINT})
    {
        m_Timer.setTimerType(Qt::PreciseTimer);
        m_Timer.setInterval(kTickMs);
        connect(&m_Timer, &QTimer::timeout, this, &CLoopProbe::Tick);
        connect(&m_Signals, &CSignalWatcher::SignalReceived, this, &CLoopProbe::Finish);
        m_Clock.start();
        m_Timer.start();
    }

private:
    void Tick()
    {
        const qint64 nNow = m_Clock.nsecsElapsed();
        m_Lateness.push_back(double(nNow - m_nLastTick) / 1e6 - kTickMs);
        m_nLastTick = nNow;
    }

    double Percentile(double fraction) const
    {
        if (m_Lateness.empty())
            return 0;
        std::vector<double> sorted = m_Lateness;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, size_t(fraction * double(sorted.size())))];
    }

    void Finish()
    {
        m_Timer.stop();
        qsizetype nTraceLines = -1;
        if (const auto* pTrace = m_Window.findChild<QWidget*>(QStringLiteral("tracePage")))
            if (const auto* pList = pTrace->findChild<CColorListBox*>())
                nTraceLines = pList->count();
        std::printf("{\"ticks\": %zu, \"p50_ms\": %.2f, \"p99_ms\": %.2f, \"max_ms\": %.2f, "
                    "\"trace_lines\": %lld}\n",
                    m_Lateness.size(), Percentile(0.5), Percentile(0.99), Percentile(1.0),
                    static_cast<long long>(nTraceLines));
        std::fflush(stdout);
        m_Window.RunCommand(Command::Exit);
    }

    CApplicationDlg& m_Window;
    CSignalWatcher m_Signals;
    QTimer m_Timer;
    QElapsedTimer m_Clock;
    qint64 m_nLastTick = 0;
    std::vector<double> m_Lateness;
};
} // namespace

int main(int argc, char* argv[])
{
    return RunWindowProgram(argc, argv, [](CApplicationDlg& window) { new CLoopProbe(window); });
}
