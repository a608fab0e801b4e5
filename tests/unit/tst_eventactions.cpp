/*
 * Checks how configured events turn into sounds and started programs. Most tests write a small
 * events file, load it into the shared CEventActions object, fire an event and look at what came
 * out: the arguments a shell script wrote to a file, the sounds a recording player collected and
 * the trace lines from the callback. The started program runs on its own, so its output has to be
 * waited for. The tests of argument building and file loading need no firing and use the static
 * function or a fresh object.
 */
#include "foundation/ThreadSignals.h"
#include "foundation/XmlDocument.h"
#include "server/EventActions.h"
#include "server/FTPServer.h"
#include "support/RecordingSoundPlayer.h"
#include "support/TestData.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <pthread.h>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// One call of the trace callback.
struct TraceLine
{
    int nLevel;
    QString text;
};

QString Fixture(const QString& name)
{
    return TestData::fixturePath(u"events/"_s + name);
}

} // namespace

class TestEventActions : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // init does not clear this, so the order of the tests matters: the one that expects no sounds
    // stands before the first that plays one, and fireFromAnotherThread looks only at the last
    // entry.
    RecordingSoundPlayer m_Sounds;
    QList<TraceLine> m_Traces; // main thread only, except in the one test that says so
    // Declared last and therefore destroyed first, while the sound player and the trace list it
    // was given still exist.
    CEventActions m_Actions;

    QString EventsPath() const { return m_dir.filePath(u"events.xml"_s); }
    QString ScriptPath() const { return m_dir.filePath(u"record-args.sh"_s); }
    // The script builds this name from its own path, "$0.out", so both have to change together.
    QString ScriptOutput() const { return ScriptPath() + u".out"_s; }

    // The events tab's layout: NAME, then SOUND, APPLICATION and ARGUMENTS
    // when not empty.
    void WriteEvents(const QList<CEventAction>& actions)
    {
        CXmlDocument document;
        document.m_RootElement.m_strName = u"EVENTS"_s;
        for (const CEventAction& action : actions) {
            CXmlElement* pEvent = document.AddElement(nullptr, u"EVENT"_s);
            document.AddElement(pEvent, u"NAME"_s, action.m_strName);
            if (!action.m_strSound.isEmpty())
                document.AddElement(pEvent, u"SOUND"_s, action.m_strSound);
            if (!action.m_strApplication.isEmpty())
                document.AddElement(pEvent, u"APPLICATION"_s, action.m_strApplication);
            if (!action.m_strArguments.isEmpty())
                document.AddElement(pEvent, u"ARGUMENTS"_s, action.m_strArguments);
        }
        QVERIFY(document.Save(EventsPath()));
        // Loading replaces only as many slots as the file has events; later slots keep what an
        // earlier test wrote. After firstMatchingSlotStartsTheProgram, for example, the second
        // UPLOAD_OK slot with the missing program stays, so a test should fire only events it has
        // written itself.
        QVERIFY(m_Actions.Reload(EventsPath()));
    }

    // The arguments the script received, one per line, once it has run.
    QStringList ArgumentsSeenByScript()
    {
        // The wait keeps the event loop running for up to ten seconds. On a timeout the marker
        // text is returned, so the failed comparison names the cause instead of showing an empty
        // list.
        if (!QTest::qWaitFor([&] { return QFile::exists(ScriptOutput()); }, 10000))
            return {u"<the program did not run>"_s};
        QString text = QString::fromUtf8(TestData::readAll(ScriptOutput()));
        // The script ends each argument with a line feed, so "bob\na.txt\n" becomes two entries
        // once the last one is cut off. An empty argument stays visible as an empty entry, but one
        // with a line feed in it would count as two.
        text.chop(1);
        return text.split(u'\n');
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Writes its arguments one per line, then renames, so the file
        // appears whole.
        QVERIFY(TestData::writeAll(ScriptPath(), "#!/bin/sh\n"
                                                 "printf '%s\\n' \"$@\" > \"$0.tmp\"\n"
                                                 "mv \"$0.tmp\" \"$0.out\"\n"));
        // Without the execute right the script could not be started as a program.
        QVERIFY(QFile::setPermissions(ScriptPath(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        m_Actions.SetSoundPlayer(&m_Sounds);
        m_Actions.SetTraceCallback([this](int nLevel, const QString& text) {
            m_Traces.append({nLevel, text});
        });
    }

    void init()
    {
        // An old output file would end the next wait at once and pass off the previous test's
        // arguments as new.
        QFile::remove(ScriptOutput());
        m_Traces.clear();
    }

    // The argument text is split into words first, and the placeholders are filled in afterwards.
    // A value with spaces, quotes or shell characters therefore stays inside the argument where
    // its placeholder stood and cannot add further ones.
    void argumentsAreSplitBeforeReplacing_data()
    {
        QTest::addColumn<QString>("argumentText");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QStringList>("arguments");
        const QString upload = u"/srv/ftp/in/a.txt"_s;
        QTest::newRow("user and file name") << u"%USERNAME% %FILENAME%"_s << u"bob"_s << upload
                                            << QStringList{u"bob"_s, u"a.txt"_s};
        QTest::newRow("user that looks like an option")
            << u"%USERNAME% %FILENAME%"_s << u"bob --evil"_s << upload
            << QStringList{u"bob --evil"_s, u"a.txt"_s};
        QTest::newRow("user with a shell command")
            << u"%USERNAME%"_s << u"a; rm -rf /"_s << upload << QStringList{u"a; rm -rf /"_s};
        QTest::newRow("user with command substitution")
            << u"-u %USERNAME%"_s << u"$(id)"_s << upload << QStringList{u"-u"_s, u"$(id)"_s};
        // Quotes group words only in the configured text. In a value they are ordinary characters
        // and are kept.
        QTest::newRow("user with quotes")
            << u"%USERNAME% x"_s << u"a\" \"b"_s << upload << QStringList{u"a\" \"b"_s, u"x"_s};
        QTest::newRow("file name with spaces")
            << u"%FULLNAME% %FILENAME%"_s << u"bob"_s << u"/srv/my file.txt"_s
            << QStringList{u"/srv/my file.txt"_s, u"my file.txt"_s};
        // The quotes join three words into one argument and are themselves removed; the
        // placeholders inside are still replaced.
        QTest::newRow("quoted text stays one argument")
            << u"\"%USERNAME% sent %FILENAME%\" done"_s << u"bob"_s << upload
            << QStringList{u"bob sent a.txt"_s, u"done"_s};
        // Placeholders are matched in exact upper case and need their closing percent sign.
        // Anything else is passed on unchanged.
        QTest::newRow("lower case is not a placeholder")
            << u"%username% %Filename% %FILENAME"_s << u"bob"_s << upload
            << QStringList{u"%username%"_s, u"%Filename%"_s, u"%FILENAME"_s};
        QTest::newRow("every occurrence") << u"%USERNAME%:%USERNAME%@%IPADDRESS%"_s << u"bob"_s
                                          << upload << QStringList{u"bob:bob@10.0.0.7"_s};
        // The unknown user becomes an empty argument and is not dropped, so the address stays in
        // second place, where the program expects it.
        QTest::newRow("empty values keep their place")
            << u"%USERNAME% %IPADDRESS%"_s << QString() << QString()
            << QStringList{QString(), u"10.0.0.7"_s};
        QTest::newRow("full name without a folder")
            << u"%FILENAME%"_s << u"bob"_s << u"a.txt"_s << QStringList{u"a.txt"_s};
        // No text gives no arguments at all, unlike an empty value, which gives one empty
        // argument.
        QTest::newRow("no argument text") << QString() << u"bob"_s << upload << QStringList{};
    }

    void argumentsAreSplitBeforeReplacing()
    {
        QFETCH(QString, argumentText);
        QFETCH(QString, user);
        QFETCH(QString, fullName);
        // QTEST takes the expected list from the "arguments" column of the current row.
        QTEST(CEventActions::BuildArguments(argumentText, user, u"10.0.0.7"_s, fullName),
              "arguments");
    }

    void reloadFillsSlotsInFileOrder()
    {
        // A fresh object, since the shared one may still hold slots from other tests.
        CEventActions actions;
        QVERIFY(actions.Reload(Fixture(u"events.xml"_s)));
        // The fields are name, sound, application and arguments. The extra parentheses keep the
        // commas inside the braces from splitting the macro's arguments.
        QCOMPARE(actions.GetSlot(0),
                 (CEventAction{
                     u"UPLOAD_OK"_s, {}, u"/usr/local/bin/notify"_s, u"%USERNAME% %FILENAME%"_s}));
        QCOMPARE(actions.GetSlot(1),
                 (CEventAction{u"CLIENT_CONNECTED"_s, u"/usr/share/sounds/靜音.wav"_s, {}, {}}));
        // A repeated event name gets a slot of its own; loading neither merges the two nor
        // replaces the first.
        QCOMPARE(actions.GetSlot(2),
                 (CEventAction{u"UPLOAD_OK"_s, {}, u"/usr/local/bin/second"_s, {}}));
        QCOMPARE(actions.GetSlot(3), CEventAction{});
    }

    void elementNamesIgnoreCase()
    {
        CEventActions actions;
        QVERIFY(actions.Reload(Fixture(u"events_lowercase.xml"_s)));
        QCOMPARE(actions.GetSlot(0),
                 (CEventAction{u"DOWNLOAD_OK"_s, {}, u"/opt/hook"_s, u"\"%FULLNAME%\" done"_s}));
        QCOMPARE(actions.GetSlot(1), (CEventAction{u"FILE_DELETED"_s, u"/tmp/del.wav"_s, {}, {}}));
    }

    void onlyFourteenSlots()
    {
        CEventActions actions;
        QVERIFY(actions.Reload(Fixture(u"fifteen_events.xml"_s)));
        // Slots count from zero, so E13 is the fourteenth and last one kept.
        QCOMPARE(actions.GetSlot(13).m_strName, u"E13"_s);
        // An index past the last slot yields an empty action.
        QCOMPARE(actions.GetSlot(CEventActions::SLOT_COUNT), CEventAction{});
    }

    // Slots past the last EVENT of a later file keep what they held, and a
    // file that cannot be read changes nothing.
    void reloadKeepsWhatItDoesNotReplace()
    {
        CEventActions actions;
        QVERIFY(actions.Reload(Fixture(u"events.xml"_s)));
        QVERIFY(actions.Reload(Fixture(u"events_lowercase.xml"_s)));
        QCOMPARE(actions.GetSlot(0).m_strName, u"DOWNLOAD_OK"_s);
        // The second file has two events and overwrites slots 0 and 1, so slot 2 still comes from
        // the first file.
        QCOMPARE(actions.GetSlot(2).m_strApplication, u"/usr/local/bin/second"_s);
        // A missing file counts as success, since having no events is allowed. A path that exists
        // but cannot be read as a file, here a folder, reports failure.
        QVERIFY(actions.Reload(m_dir.filePath(u"no-such-events.xml"_s)));
        QVERIFY(!actions.Reload(m_dir.path()));
        QCOMPARE(actions.GetSlot(0).m_strName, u"DOWNLOAD_OK"_s);
    }

    // The example of the events tab: bob uploads a.txt and the program
    // receives "bob" and "a.txt". The second UPLOAD_OK slot names a missing
    // program, so running it too would leave a trace line.
    void firstMatchingSlotStartsTheProgram()
    {
        WriteEvents(
            {{u"UPLOAD_OK"_s, {}, ScriptPath(), u"%USERNAME% %FILENAME% %IPADDRESS% %FULLNAME%"_s},
             {u"UPLOAD_OK"_s, {}, m_dir.filePath(u"missing-program"_s), {}}});
        // The event name is written in lower case on purpose: the slot is found regardless of
        // case.
        m_Actions.Fire(u"upload_ok"_s, u"bob"_s, u"10.0.0.7"_s, u"/srv/ftp/in/a.txt"_s);
        QCOMPARE(ArgumentsSeenByScript(),
                 (QStringList{u"bob"_s, u"a.txt"_s, u"10.0.0.7"_s, u"/srv/ftp/in/a.txt"_s}));
        QVERIFY(m_Traces.isEmpty());
        QVERIFY(m_Sounds.Played().isEmpty());
    }

    void hostileUserNameReachesTheProgramAsOneArgument()
    {
        WriteEvents({{u"USER_LOGGEDIN"_s, {}, ScriptPath(), u"%USERNAME% end"_s}});
        m_Actions.Fire(u"USER_LOGGEDIN"_s, u"x; touch pwned $(id) `id` --evil"_s, u"10.0.0.7"_s,
                       {});
        // Had a shell seen the name, the semicolon would have ended the command and $(id) would
        // have been replaced by its output. All of it arrives unchanged as the first argument.
        QCOMPARE(ArgumentsSeenByScript(),
                 (QStringList{u"x; touch pwned $(id) `id` --evil"_s, u"end"_s}));
        QVERIFY(!QFile::exists(m_dir.filePath(u"pwned"_s)));
    }

    void soundPlaysWithoutProgram()
    {
        const QString sound = m_dir.filePath(u"bell.wav"_s);
        WriteEvents({{u"CLIENT_CONNECTED"_s, sound, {}, {}}});
        m_Actions.Fire(u"CLIENT_CONNECTED"_s, {}, u"10.0.0.7"_s, {});
        // No slot carries this name, so the event passes without a sound or a trace.
        m_Actions.Fire(u"CLIENT_DISCONNECTED"_s, u"bob"_s, u"10.0.0.7"_s, {});
        QCOMPARE(m_Sounds.Played(), QStringList{sound});
        QVERIFY(m_Traces.isEmpty());
    }

    void missingProgramIsTraced()
    {
        const QString program = m_dir.filePath(u"no such program"_s);
        WriteEvents({{u"FILE_DELETED"_s, {}, program, u"%FULLNAME%"_s}});
        m_Actions.Fire(u"FILE_DELETED"_s, u"bob"_s, u"10.0.0.7"_s, u"/srv/x"_s);
        // There is no wait before this check: a failed start has to be traced by the time Fire
        // returns.
        QCOMPARE(m_Traces.size(), 1);
        QCOMPARE(m_Traces[0].nLevel, 3);
        // The line carries the id of the thread that fired, which is the test's own thread here.
        QCOMPARE(m_Traces[0].text,
                 u"[%1] 無法執行應用程式： %2"_s.arg(CFTPServer::CurrentThreadId()).arg(program));
    }

    // The admission checks fire the limit events on connection threads.
    void fireFromAnotherThread()
    {
        // The brackets make empty values visible: each argument arrives as "[]", which shows that
        // all four placeholders were replaced by nothing.
        WriteEvents({{u"CONNECTION_LIMIT_REACHED"_s, u"full.wav"_s, ScriptPath(),
                      u"[%USERNAME%] [%IPADDRESS%] [%FULLNAME%] [%FILENAME%]"_s}});
        // The join comes before the list of sounds is read, so the two threads never use it at the
        // same time.
        std::thread([this] { m_Actions.Fire(u"CONNECTION_LIMIT_REACHED"_s, {}, {}, {}); }).join();
        QCOMPARE(ArgumentsSeenByScript(), (QStringList{u"[]"_s, u"[]"_s, u"[]"_s, u"[]"_s}));
        QCOMPARE(m_Sounds.Played().last(), u"full.wav"_s);
    }

    // Connection threads keep SIGPIPE blocked, and a client that went away may
    // have left one pending there; the program must start with the signal's
    // usual effect, and the pending one must not end the server.
    void programDoesNotInheritABlockedPipeSignal()
    {
        const QString script = m_dir.filePath(u"record-mask.sh"_s);
        // A program inherits the signal mask of the thread that starts it. The script reads its
        // own mask from /proc, where SigBlk is a hexadecimal number behind a tab.
        QVERIFY(TestData::writeAll(script, "#!/bin/sh\n"
                                           "grep SigBlk /proc/$$/status | cut -f2 > \"$0.tmp\"\n"
                                           "mv \"$0.tmp\" \"$0.out\"\n"));
        QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        WriteEvents({{u"CONNECTION_LIMIT_REACHED"_s, {}, script, {}}});
        bool bBlockedAfterwards = false;
        std::thread([&] {
            // Has to come before the signal is sent. Blocked, the SIGPIPE stays pending on this
            // thread; unblocked, its default action would end the whole test program.
            BlockSignalOfThisThread(SIGPIPE);
            pthread_kill(pthread_self(), SIGPIPE);
            m_Actions.Fire(u"CONNECTION_LIMIT_REACHED"_s, {}, {}, {});
            sigset_t mask;
            // With a null set the call changes nothing and only reads the current mask.
            pthread_sigmask(SIG_BLOCK, nullptr, &mask);
            // Only stored here and checked after the join, because a failing QVERIFY inside the
            // lambda would leave the lambda and not the test.
            bBlockedAfterwards = sigismember(&mask, SIGPIPE) == 1;
        }).join();
        QVERIFY(bBlockedAfterwards);
        QVERIFY(QTest::qWaitFor([&] { return QFile::exists(script + u".out"_s); }, 10000));
        bool bHex = false;
        const qulonglong mask = TestData::readAll(script + u".out"_s).trimmed().toULongLong(&bHex, 16);
        QVERIFY(bHex);
        // Signal n is bit n - 1 of the mask. SIGPIPE is 13 on Linux, so bit 12, or 0x1000, must be
        // clear; other blocked signals do not matter here.
        QCOMPARE(mask & (1ULL << (SIGPIPE - 1)), 0ULL);
    }
};

QTEST_GUILESS_MAIN(TestEventActions)
#include "tst_eventactions.moc"
