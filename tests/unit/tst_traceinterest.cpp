// Which trace lines the server sends to the main thread at all: only those
// that the trace log, the trace stream or a further sink will show.
#include "foundation/AppDirectory.h"
#include "foundation/AppSettings.h"
#include "foundation/LogFile.h"
#include "server/FTPServer.h"
#include "server/ServerHost.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// A further sink that does nothing but state the lowest trace level it wants; the rest of the sink
// interface keeps its inherited behaviour.
class CLevelSink : public CFTPEventSink
{
public:
    explicit CLevelSink(int nLowest) : m_nLowest(nLowest) {}
    int LowestTraceLevel() const override { return m_nLowest; }

private:
    int m_nLowest;
};

} // namespace

class TestTraceInterest : public QObject
{
    Q_OBJECT

private slots:
    // `lowest` is the expected threshold: a line is passed on when its level is at least that
    // number. Where several receivers exist, the smallest threshold wins: in "stream shows
    // everything" the log alone would ask for 3, but the stream brings it down to 0.
    void linesNobodyShowsStayOnTheirThread_data()
    {
        QTest::addColumn<int>("logLevel");
        QTest::addColumn<bool>("stream");
        QTest::addColumn<int>("forwardLowest"); // -1: no further sink
        QTest::addColumn<int>("lowest");
        QTest::newRow("no log, nothing else") << 0 << false << -1 << CFTPEventSink::NoTraceLevel;
        QTest::newRow("log of errors") << 1 << false << -1 << 3;
        QTest::newRow("log level 2 is level 1") << 2 << false << -1 << 3;
        QTest::newRow("log of everything") << 3 << false << -1 << 0;
        QTest::newRow("stream shows everything") << 1 << true << -1 << 0;
        QTest::newRow("window shows everything") << 1 << false << 0 << 0;
        QTest::newRow("window of replies and errors") << 0 << false << 2 << 2;
    }

    void linesNobodyShowsStayOnTheirThread()
    {
        QFETCH(int, logLevel);
        QFETCH(bool, stream);
        QFETCH(int, forwardLowest);
        QFETCH(int, lowest);
        QTemporaryDir dir;
        SetAppDirectoryOverride(dir.path());
        CAppSettings settings;
        settings.SetIniPath(dir.filePath(u"Tarvex.ini"_s));
        CLogFile log;
        log.SetLogLevel(logLevel);
        QVERIFY(log.Open(dir.filePath(u"ftptrace.log"_s)));
        CLevelSink forward(forwardLowest);
        std::FILE* pStream = std::fopen("/dev/null", "w");
        {
            // Server and host live in an inner block so that they are destroyed, the host first,
            // before the stream is closed. The log, settings and forward sink are declared outside
            // it and outlive both.
            CFTPServer server;
            CServerHost host(server, settings, &log);
            if (stream)
                host.SetTraceStream(pStream);
            // With -1 the setter is not called, so the host has no further sink, although the
            // `forward` object exists.
            if (forwardLowest >= 0)
                host.SetForwardSink(&forward);
            QCOMPARE(host.LowestTraceLevel(), lowest);
            // Nothing is delivered meanwhile: this thread does not return to
            // its event loop.
            std::thread([&server] {
                for (int nLevel = 0; nLevel <= 3; ++nLevel)
                    server.AddTraceLine(nLevel, u"line"_s);
            }).join();
            QCOMPARE(server.GetTraceBacklogSize(), std::max(0, 4 - lowest));
        }
        std::fclose(pStream);
        SetAppDirectoryOverride({});
    }
};

QTEST_GUILESS_MAIN(TestTraceInterest)
#include "tst_traceinterest.moc"
