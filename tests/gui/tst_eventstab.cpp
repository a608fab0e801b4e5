/*
 * Drives the real event tab widget and checks both ends of its work: the list cells it shows and
 * the events.xml it leaves on disk. A test builds file bytes from small XML helpers, writes them
 * into a new data folder, and only then creates the tab, so that the tab loads them. Edits go
 * through a dialog answerer that is queued before the click, because the dialog runs and closes
 * inside that click. Afterwards the cells and the reparsed file are compared with full expected
 * lists, so a change in an unrelated row fails as well. The tab works on the fixture's server and
 * is destroyed before it.
 */
#include "AdminWindowFixture.h"
#include "admin/CommandIds.h"
#include "admin/ConfigurationPage3.h"
#include "controls/BlueListCtrl.h"
#include "foundation/XmlDocument.h"
#include "server/EventNames.h"
#include "support/RecordingSoundPlayer.h"

#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {
// Ids that In() searches for. The list and the edit button are children of the tab; the others are
// looked up inside the properties dialog.
constexpr int EventListId = 1158;
constexpr int EditButtonId = 1169;
constexpr int PlaySoundId = 1166;
constexpr int RunProgramId = 1167;
constexpr int SoundId = 1153;
constexpr int ProgramId = 1154;
constexpr int ArgumentsId = 1155;
constexpr int BrowseSoundId = 1019;
constexpr int BrowseProgramId = 1020;

const QByteArray kNoFile; // null: events.xml is not written at all
// The length is passed explicitly because the data begins with a zero byte; the constructor that
// stops at a terminator would yield an empty array.
const QByteArray kMalformed("\x00\x01<<EVENT>>&#;<NAME\xFF\xFE", 22);

// events.xml holding these elements inside the events tab's root.
QByteArray EventsFile(const QString& elements)
{
    // The bytes must be UTF-16 with a byte order mark, the same form that editWritesWholeFile
    // expects at the start of a saved file.
    return TestData::utf16WithBom(u"<?xml version=\"1.0\" encoding=\"Unicode\"?>\r\n"
                                  u"<EVENTS Description=\"Quillon Tarvex Events\" >\r\n"_s +
                                  elements + u"</EVENTS>\r\n"_s);
}

QString Event(const QString& name, const QString& children)
{
    // Name and children go into one arg() call, so a "%1" inside the children would stay as text
    // instead of being taken for a placeholder.
    return u"\t<EVENT>\r\n\t\t<NAME>%1</NAME>\r\n%2\t</EVENT>\r\n"_s.arg(name, children);
}

QString Child(const QString& name, const QString& value)
{
    // The value is inserted as it stands, with no XML encoding, so a caller has to pass "&amp;"
    // for "&". "%1" occurs twice and both are replaced: Child("SOUND", "/s/a.wav") gives
    // <SOUND>/s/a.wav</SOUND>.
    return u"\t\t<%1>%2</%1>\r\n"_s.arg(name, value);
}

// What the operator leaves in the properties dialog before pressing OK.
struct DialogInput
{
    // The order of the fields matters, since the test data fills them by position: {true,
    // "/s/b.wav", false, {}, {}} is a sound and no program.
    bool bSound = false;
    QString sound;
    bool bProgram = false;
    QString program;
    QString arguments;
};

// Key by key, as keyClicks does, but for any character.
void Type(QLineEdit& edit, const QString& text)
{
    // Select and delete first, so that the text the dialog took from the row does not stay in
    // front of the new one. Empty text just leaves the edit blank. The edit has to be enabled,
    // because a disabled widget drops key events.
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Delete);
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

template <typename Control> Control& In(const QObject& parent, int nControlId)
{
    // A missing control aborts the whole run, which is what lets this return a reference. QVERIFY
    // cannot be used here: it leaves with a plain return, and this function has to return a value.
    Control* pControl = AdminWindowFixture::FindIn<Control>(parent, nControlId);
    if (!pControl)
        qFatal("no control %d", nControlId);
    return *pControl;
}

void SetBox(QDialog& dialog, int nBoxId, bool bChecked)
{
    // A click toggles, so it is sent only when the box differs from the wanted state. The click
    // goes near the left edge because a check box does not react to clicks beyond its indicator
    // and label.
    QCheckBox& box = In<QCheckBox>(dialog, nBoxId);
    if (box.isChecked() != bChecked)
        QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(6, box.height() / 2)); // the indicator
}

// Sets the boxes, types into the edits they enable, and presses OK.
int Fill(QDialog& dialog, const DialogInput& input)
{
    // The boxes come first, as the edits accept keys only once their box is set. For a cleared box
    // the old text stays in its edits, so the "cleared" cases prove that the box decides what is
    // saved, not the text.
    SetBox(dialog, PlaySoundId, input.bSound);
    SetBox(dialog, RunProgramId, input.bProgram);
    if (input.bSound)
        Type(In<QLineEdit>(dialog, SoundId), input.sound);
    if (input.bProgram) {
        Type(In<QLineEdit>(dialog, ProgramId), input.program);
        Type(In<QLineEdit>(dialog, ArgumentsId), input.arguments);
    }
    // click() runs the OK handler before it returns, so the result read next is already the final
    // one.
    dialog.findChild<QPushButton*>(u"okButton"_s)->click();
    return dialog.result();
}

} // namespace

// Lets a DialogInput travel in a test data column. The macro specializes a template at global
// scope, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(DialogInput)

// The event actions tab over a real server and a fresh data folder: what it
// reads from events.xml, what an edit in the properties dialog writes back,
// and that the running server acts on the change at once.
class TestEventsTab : public QObject
{
    Q_OBJECT

private:
    // Members are destroyed in reverse order, so this has to stay declared above the fixture that
    // owns the server.
    RecordingSoundPlayer m_Sounds; // outlives the server that plays through it
    AdminWindowFixture m_Fixture;
    // Built on the fixture's server, so it is declared after the fixture and reset before the
    // fixture is torn down.
    std::unique_ptr<CConfigurationPage3> m_pTab;
    QTemporaryDir m_Markers; // the event program leaves its files here

    QString EventsPath() const { return m_Fixture.DataPath(u"events.xml"_s); }

    void OpenTab(const QByteArray& file, const QString& extraSettings = {})
    {
        // The data folder has to exist before the file is written, and the file before the tab is
        // built, or the tab would load an empty set of events. The test is for null, not empty: an
        // empty but non-null array would still create a file of zero bytes.
        m_Fixture.OpenNew(extraSettings);
        if (!file.isNull())
            QVERIFY(TestData::writeAll(EventsPath(), file));
        m_pTab = std::make_unique<CConfigurationPage3>(m_Fixture.Server());
        m_pTab->resize(640, 420);
        m_pTab->show();
        // Waits until the window is on screen, so that column widths and row rectangles are
        // settled before a test measures or clicks them.
        QVERIFY(QTest::qWaitForWindowExposed(m_pTab.get()));
    }

    CBlueListCtrl& List() { return In<CBlueListCtrl>(*m_pTab, EventListId); }
    // Each row's sound, program and arguments, joined by "|".
    QStringList Cells() { return AdminWindowFixture::Rows(List(), 1); }

    void SelectRow(int nRow) { List().setCurrentIndex(List().model()->index(nRow, 0)); }

    // Edits row `nRow` through "設定(&C)..." with `answerer` in the dialog.
    void EditRow(int nRow, CUserPrompts::DialogAnswerer answerer)
    {
        // The edit button acts on the selected row, so the selection comes before the click.
        SelectRow(nRow);
        // Queued before the click because the dialog opens and is answered while the click is
        // being handled. When EditRow returns the answerer has run, which is why callers can
        // capture their locals by reference.
        CUserPrompts::QueueDialog(std::move(answerer));
        QTest::mouseClick(&In<QPushButton>(*m_pTab, EditButtonId), Qt::LeftButton);
    }

    // Every EVENT of events.xml as its children, "NAME=...;SOUND=...".
    static QStringList FileEvents(const QString& path)
    {
        CXmlDocument document;
        // A file that cannot be loaded becomes one marker entry. It can never equal ExpectedFile,
        // so the comparison fails and its output shows why.
        if (!document.Load(path))
            return {u"<unreadable>"_s};
        QStringList events;
        // The element's own name is part of the text, so a stray element under the root shows up
        // too. An event with a sound reads "EVENT:NAME=UPLOAD_OK;SOUND=/s/up.wav".
        for (const auto& pEvent : document.m_RootElement.m_ChildElements) {
            QStringList children;
            for (const auto& pChild : pEvent->m_ChildElements)
                children << pChild->m_strName + u'=' + pChild->GetValue();
            events << pEvent->m_strName + u':' + children.join(u';');
        }
        return events;
    }

    // The file the tab writes when only row `nRow` holds an action.
    static QStringList ExpectedFile(int nRow, const QString& rowChildren)
    {
        // A saved file lists all EVENT_COUNT events in server order, and those without an action
        // have just a NAME. rowChildren is appended directly to the name, so it has to start with
        // ";" as in ";SOUND=/s/b.wav".
        QStringList events;
        for (int nEvent = 0; nEvent < EVENT_COUNT; ++nEvent)
            events << u"EVENT:NAME="_s + EventName(nEvent) +
                          (nEvent == nRow ? rowChildren : QString());
        return events;
    }

    static QStringList ExpectedCells(int nRow, const QString& rowCells)
    {
        // Starts with empty cells in all rows and replaces one. Passing "||" therefore expects a
        // list without actions, whatever the row; the missing and malformed file cases pass row 0
        // that way.
        QStringList cells(EVENT_COUNT, u"||"_s);
        cells[nRow] = rowCells;
        return cells;
    }

private slots:
    // The marker folder is made once, with the test object, and shared by the tests, so tests that
    // leave files there need names of their own.
    void init() { QVERIFY(m_Markers.isValid()); }

    void cleanup()
    {
        // The tab works on the fixture's server, so it goes first. This also runs after a failed
        // test, which keeps the next one from starting with an old tab.
        m_pTab.reset();
        m_Fixture.TearDown();
    }

    // The thirteen events in the server's order under their own texts;
    // the arguments column is there but takes no room.
    void listsEveryEvent()
    {
        OpenTab(kNoFile);
        const QStringList texts = {u"檔案下載完成"_s,
                                   u"檔案上傳完成"_s,
                                   u"檔案下載失敗"_s,
                                   u"檔案上傳失敗"_s,
                                   u"檔案被刪除"_s,
                                   u"重新命名"_s,
                                   u"新增資料夾"_s,
                                   u"刪除資料夾"_s,
                                   u"使用者連線"_s,
                                   u"使用者離線"_s,
                                   u"使用者登入"_s,
                                   u"同時連線數到達最大限制"_s,
                                   u"單一 IP 連線數到達最大限制"_s};
        // A full row has four cells, so an event without actions ends in "|||". Removing that
        // leaves the bare text; a row that did hold an action would keep its bars and fail the
        // comparison.
        QCOMPARE(AdminWindowFixture::Rows(List()).replaceInStrings(u"|||"_s, QString()), texts);
        const QAbstractItemModel& model = *List().model();
        QStringList headings;
        for (int nColumn = 0; nColumn < model.columnCount(); ++nColumn)
            headings << model.headerData(nColumn, Qt::Horizontal).toString();
        QCOMPARE(headings, (QStringList{u"事件"_s, u"音效"_s, u"應用程式"_s, u"引數"_s}));
        // The width is zero but the column stays in the model, so Cells() can still read the
        // arguments.
        QCOMPARE(List().columnWidth(CConfigurationPage3::ArgumentsColumn), 0);
        QVERIFY(List().columnWidth(CConfigurationPage3::SoundColumn) >= 10);
        // The last text is the longest of the thirteen, so if it fits the others do.
        QVERIFY(List().columnWidth(CConfigurationPage3::EventColumn) >=
                List().fontMetrics().horizontalAdvance(texts.last()));
        QCOMPARE(List().selectionBehavior(), QAbstractItemView::SelectRows);
    }

    void loadsActionsByName_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("cells"); // of that row; every other row stays empty

        // Spaces and tabs at both ends go: "  /srv/sounds/done.wav \t" is shown as
        // "/srv/sounds/done.wav".
        QTest::newRow("blanks around the values trimmed")
            << EventsFile(Event(u"UPLOAD_OK"_s, Child(u"SOUND"_s, u"  /srv/sounds/done.wav \t"_s) +
                                                    Child(u"ARGUMENTS"_s, u" %USERNAME% "_s)))
            << EVENT_UPLOAD_OK << u"/srv/sounds/done.wav||%USERNAME%"_s;
        QTest::newRow("per-IP limit named in lower case")
            << EventsFile(Event(u"connectionperip_limit_reached"_s,
                                Child(u"APPLICATION"_s, u"/usr/local/bin/alert"_s)))
            << EVENT_CONNECTIONPERIP_LIMIT_REACHED << u"|/usr/local/bin/alert|"_s;
        QTest::newRow("element names in lower case")
            << EventsFile(
                   u"<event><name>CLIENT_CONNECTED</name><sound>/s/hi.wav</sound></event>\r\n"_s)
            << EVENT_CLIENT_CONNECTED << u"/s/hi.wav||"_s;
        // SERVER_STARTED is no event of the list, and NOTE holds a valid event name in the wrong
        // element. The valid entry comes last, so the loader has to pass over both rather than
        // stop at them.
        QTest::newRow("unknown names and other elements skipped")
            << EventsFile(Event(u"SERVER_STARTED"_s, Child(u"SOUND"_s, u"/s/x.wav"_s)) +
                          u"\t<NOTE>FILE_DELETED</NOTE>\r\n"_s +
                          Event(u"FILE_DELETED"_s, Child(u"APPLICATION"_s, u"/usr/bin/logger"_s)))
            << EVENT_FILE_DELETED << u"|/usr/bin/logger|"_s;
        // "Upload_Ok" differs from the first name in case alone, so it counts as the same event
        // and must not overwrite /bin/first.
        QTest::newRow("the first of two with one name, as the server")
            << EventsFile(Event(u"UPLOAD_OK"_s, Child(u"APPLICATION"_s, u"/bin/first"_s)) +
                          Event(u"Upload_Ok"_s, Child(u"APPLICATION"_s, u"/bin/second"_s)))
            << EVENT_UPLOAD_OK << u"|/bin/first|"_s;
        // Both numeric references and named entities are decoded: &#38748;&#38899; becomes 靜音 and
        // &amp; becomes &.
        QTest::newRow("encoded characters decoded")
            << EventsFile(Event(u"USER_LOGGEDIN"_s,
                                Child(u"SOUND"_s, u"/s/&#38748;&#38899; &amp; 1.wav"_s)))
            << EVENT_USER_LOGGEDIN << u"/s/靜音 & 1.wav||"_s;
        QTest::newRow("missing file") << kNoFile << 0 << u"||"_s;
        QTest::newRow("malformed file") << kMalformed << 0 << u"||"_s;
    }

    void loadsActionsByName()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, row);
        QFETCH(QString, cells);
        OpenTab(file);
        // Compares the complete list, so an action that landed in a second row fails too.
        QCOMPARE(Cells(), ExpectedCells(row, cells));
    }

    void editWritesWholeFile_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("row");
        QTest::addColumn<DialogInput>("input");
        QTest::addColumn<QString>("cells");    // of the edited row afterwards
        QTest::addColumn<QString>("children"); // of its EVENT after NAME

        // Starts with all three children present, so that a dropped one can be told from one that
        // was never there.
        const QByteArray fullUpload =
            EventsFile(Event(u"UPLOAD_OK"_s, Child(u"SOUND"_s, u"/s/up.wav"_s) +
                                                 Child(u"APPLICATION"_s, u"/usr/bin/logger"_s) +
                                                 Child(u"ARGUMENTS"_s, u"%USERNAME%"_s)));
        QTest::newRow("cleared sound drops SOUND")
            << fullUpload << EVENT_UPLOAD_OK
            << DialogInput{false, {}, true, u"/usr/bin/logger"_s, u"%USERNAME% %FILENAME%"_s}
            << u"|/usr/bin/logger|%USERNAME% %FILENAME%"_s
            << u";APPLICATION=/usr/bin/logger;ARGUMENTS=%USERNAME% %FILENAME%"_s;
        // Arguments go together with their program: clearing the one box removes both APPLICATION
        // and ARGUMENTS.
        QTest::newRow("cleared program drops program and arguments")
            << fullUpload << EVENT_UPLOAD_OK << DialogInput{true, u"/s/up.wav"_s, false, {}, {}}
            << u"/s/up.wav||"_s << u";SOUND=/s/up.wav"_s;
        QTest::newRow("missing file, then a whole file")
            << kNoFile << EVENT_CLIENT_CONNECTED
            << DialogInput{true, u"/srv/sounds/hello.wav"_s, false, {}, {}}
            << u"/srv/sounds/hello.wav||"_s << u";SOUND=/srv/sounds/hello.wav"_s;
        // Quotes, angle brackets and "&" are markup in XML, so the writer has to encode them for
        // the reparsed file to give back the typed text. The path tests characters outside Latin-1
        // in the same way.
        QTest::newRow("malformed file, then a whole file")
            << kMalformed << EVENT_DOWNLOAD_FAILED
            << DialogInput{false, {}, true, u"/opt/歸檔/notify"_s, u"\"%FULLNAME%\" <&>"_s}
            << u"|/opt/歸檔/notify|\"%FULLNAME%\" <&>"_s
            << u";APPLICATION=/opt/歸檔/notify;ARGUMENTS=\"%FULLNAME%\" <&>"_s;
        // The name is matched without regard to case on loading but written from EventName(), so
        // the spelling found in the old file is not kept.
        QTest::newRow("lower-case name written as the server spells it")
            << EventsFile(
                   Event(u"connectionperip_limit_reached"_s, Child(u"SOUND"_s, u"/s/a.wav"_s)))
            << EVENT_CONNECTIONPERIP_LIMIT_REACHED
            << DialogInput{true, u"/s/b.wav"_s, false, {}, {}} << u"/s/b.wav||"_s
            << u";SOUND=/s/b.wav"_s;
        // Trimming applies to the cells and to the file alike: " /s/r.wav " becomes "/s/r.wav" in
        // both. The children are expected in the order SOUND, APPLICATION, ARGUMENTS.
        QTest::newRow("typed blanks trimmed")
            << kNoFile << EVENT_FILE_RENAMED
            << DialogInput{true, u" /s/r.wav "_s, true, u" /bin/mv-log"_s, u"  %FILENAME% "_s}
            << u"/s/r.wav|/bin/mv-log|%FILENAME%"_s
            << u";SOUND=/s/r.wav;APPLICATION=/bin/mv-log;ARGUMENTS=%FILENAME%"_s;
    }

    void editWritesWholeFile()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, row);
        QFETCH(DialogInput, input);
        QFETCH(QString, cells);
        QFETCH(QString, children);
        OpenTab(file);
        EditRow(row, [&](QDialog& dialog) { return Fill(dialog, input); });
        QCOMPARE(Cells(), ExpectedCells(row, cells));
        QCOMPARE(FileEvents(EventsPath()), ExpectedFile(row, children));
        // FileEvents sees neither the byte order mark nor the declaration nor the root's
        // Description, so the start of the file is compared as raw bytes.
        const QByteArray bytes = TestData::readAll(EventsPath());
        QVERIFY(bytes.startsWith(
            TestData::utf16WithBom(u"<?xml version=\"1.0\" encoding=\"Unicode\"?>\r\n"
                                   u"<EVENTS Description=\"Quillon Tarvex Events\" >\r\n"_s)));
        // The program column has to grow with an edited path. section() takes the second field:
        // "|/opt/歸檔/notify|..." gives "/opt/歸檔/notify". For a row with a sound alone it is empty
        // and the check holds at any width.
        QVERIFY(List().columnWidth(CConfigurationPage3::ProgramColumn) >=
                List().fontMetrics().horizontalAdvance(cells.section(u'|', 1, 1)));
    }

    // A double-click opens the row; the boxes follow its cells and enable
    // their edits; cancelling writes nothing.
    void dialogStartsFromTheRow()
    {
        const QByteArray file = EventsFile(
            Event(u"DIRECTORY_CREATED"_s, Child(u"APPLICATION"_s, u"/usr/bin/logger"_s) +
                                              Child(u"ARGUMENTS"_s, u"-t ftp %FULLNAME%"_s)));
        OpenTab(file);
        bool bAnswered = false;
        CUserPrompts::QueueDialog([&](QDialog& dialog) {
            bAnswered = true;
            // Packs a box and its edit into one string: checked, enabled, text. "0 0 " is a clear
            // box with a disabled, empty edit, and the trailing blank belongs to the format. The
            // text is substituted last, so its own percent signs are left alone.
            auto state = [&](int nBoxId, int nEditId) {
                return u"%1 %2 %3"_s.arg(In<QCheckBox>(dialog, nBoxId).isChecked())
                    .arg(In<QLineEdit>(dialog, nEditId).isEnabled())
                    .arg(In<QLineEdit>(dialog, nEditId).text());
            };
            // A failing QCOMPARE leaves with a plain return, which the outer lambda cannot do
            // because it returns the dialog's result. The inner lambda confines that return, so
            // the dialog is still cancelled after a failure instead of staying open.
            [&] {
                QCOMPARE(dialog.windowTitle(), u"事件內容設定"_s);
                QCOMPARE(state(PlaySoundId, SoundId), u"0 0 "_s);
                QCOMPARE(state(RunProgramId, ProgramId), u"1 1 /usr/bin/logger"_s);
                QCOMPARE(state(RunProgramId, ArgumentsId), u"1 1 -t ftp %FULLNAME%"_s);
                SetBox(dialog, PlaySoundId, true);
                SetBox(dialog, RunProgramId, false);
                QCOMPARE(state(PlaySoundId, SoundId), u"1 1 "_s);
                // Clearing the box disables the edits but keeps their text, so setting it again
                // would bring the old values back.
                QCOMPARE(state(RunProgramId, ProgramId), u"0 0 /usr/bin/logger"_s);
                QCOMPARE(state(RunProgramId, ArgumentsId), u"0 0 -t ftp %FULLNAME%"_s);
            }();
            dialog.findChild<QPushButton*>(u"cancelButton"_s)->click();
            return dialog.result();
        });
        const QRect rowRect = List().visualRect(List().model()->index(EVENT_DIRECTORY_CREATED, 0));
        // The single click makes this the pressed row first; a Qt view treats a double-click on a
        // row that was not pressed before as an ordinary press.
        QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, rowRect.center());
        QTest::mouseDClick(List().viewport(), Qt::LeftButton, {}, rowRect.center());
        QVERIFY(bAnswered);
        // The prepared file holds one event, while a save would write the whole list, so even a
        // save without changes would alter these bytes.
        QCOMPARE(TestData::readAll(EventsPath()), file);
        QCOMPARE(Cells()[EVENT_DIRECTORY_CREATED], u"|/usr/bin/logger|-t ftp %FULLNAME%"_s);
    }

    void browseFillsTheEditAndSetsTheBox_data()
    {
        QTest::addColumn<int>("browseId");
        QTest::addColumn<int>("boxId");
        QTest::addColumn<int>("editId");
        QTest::addColumn<QString>("children");
        QTest::newRow("sound") << BrowseSoundId << PlaySoundId << SoundId
                               << u";SOUND=/srv/sounds/歡迎.wav"_s;
        // The same path serves both buttons, as the dialog takes the chosen name whatever its
        // extension. Arguments stay blank here, and a blank value writes no ARGUMENTS element.
        QTest::newRow("program") << BrowseProgramId << RunProgramId << ProgramId
                                 << u";APPLICATION=/srv/sounds/歡迎.wav"_s;
    }

    void browseFillsTheEditAndSetsTheBox()
    {
        QFETCH(int, browseId);
        QFETCH(int, boxId);
        QFETCH(int, editId);
        QFETCH(QString, children);
        OpenTab(kNoFile);
        EditRow(EVENT_USER_LOGGEDIN, [&](QDialog& dialog) {
            QPushButton& browse = In<QPushButton>(dialog, browseId);
            QCheckBox& box = In<QCheckBox>(dialog, boxId);
            QLineEdit& edit = In<QLineEdit>(dialog, editId);
            CUserPrompts::QueueFileName({}); // cancelled: nothing changes
            QTest::mouseClick(&browse, Qt::LeftButton);
            // The results are gathered in flags because QVERIFY cannot return from a lambda that
            // yields an int.
            const bool bUntouched = !box.isChecked() && !edit.isEnabled() && edit.text().isEmpty();
            CUserPrompts::QueueFileName(u"/srv/sounds/歡迎.wav"_s);
            QTest::mouseClick(&browse, Qt::LeftButton);
            const bool bFilled = box.isChecked() && edit.isEnabled();
            dialog.findChild<QPushButton*>(u"okButton"_s)->click();
            // A failed flag turns into Rejected, and the file comparison after the edit is what
            // then reports it.
            return bUntouched && bFilled ? dialog.result() : int(QDialog::Rejected);
        });
        QCOMPARE(FileEvents(EventsPath()), ExpectedFile(EVENT_USER_LOGGEDIN, children));
    }

    void editWantsASelectedRow()
    {
        OpenTab(kNoFile);
        // Clears the current index as well as the selection, so the button has no row left to fall
        // back on.
        List().selectionModel()->clear();
        bool bOpened = false;
        CUserPrompts::QueueDialog([&](QDialog&) {
            bOpened = true;
            return int(QDialog::Rejected);
        });
        QTest::mouseClick(&In<QPushButton>(*m_pTab, EditButtonId), Qt::LeftButton);
        QVERIFY(!bOpened);
        // The test began without a file, so finding one would mean that the click had saved
        // something.
        QVERIFY(!QFile::exists(EventsPath()));
    }

    // events.xml that cannot be replaced (here a folder of that name): the
    // operator is told, and the server keeps its actions.
    void failedSaveIsReported()
    {
        // Does the steps of OpenTab by hand, because the folder has to take the file's place
        // before the tab is built.
        m_Fixture.OpenNew();
        QVERIFY(QDir().mkdir(EventsPath()));
        m_pTab = std::make_unique<CConfigurationPage3>(m_Fixture.Server());
        // The message box appears inside EditRow, during the save, so its answer has to be queued
        // beforehand.
        CUserPrompts::QueueAnswer(QMessageBox::Ok);
        EditRow(EVENT_DOWNLOAD_OK, [](QDialog& dialog) {
            return Fill(dialog, {true, u"/s/a.wav"_s, false, {}, {}});
        });
        QCOMPARE(CUserPrompts::AnsweredQuestions(),
                 std::deque<QString>{u"無法儲存事件設定檔 events.xml！"_s});
        QVERIFY(QFileInfo(EventsPath()).isDir());
    }

    // The server is running while the operator edits: the next client that
    // connects plays the new sound and starts the new program, and a second
    // edit takes over just as fast.
    void runningServerTakesTheEdit()
    {
        m_Fixture.OpenNew();
        // Set before the server starts, so that sounds go to the recorder from the first
        // connection on.
        m_Fixture.Server().SetSoundPlayer(&m_Sounds);
        QVERIFY(m_Fixture.Trigger(Command::Start));
        QVERIFY(m_Fixture.Server().IsActive());
        m_pTab = std::make_unique<CConfigurationPage3>(m_Fixture.Server());
        // A program that creates the file named by its argument, which makes its start visible as
        // a file in the marker folder.
        const QString touch = QStandardPaths::findExecutable(u"touch"_s);
        QVERIFY(!touch.isEmpty());

        // The two passes use different names, so the file left by the first cannot satisfy the
        // second.
        for (const QString& marker : {u"first-%IPADDRESS%"_s, u"second-%IPADDRESS%"_s}) {
            const QString sound = u"/srv/sounds/"_s + marker + u".wav"_s;
            EditRow(EVENT_CLIENT_CONNECTED, [&](QDialog& dialog) {
                return Fill(dialog, {true, sound, true, touch, m_Markers.filePath(marker)});
            });
            FtpTestClient client;
            // Connects after the edit without restarting the server, so the new actions have to be
            // in force already.
            QVERIFY(client.connect(quint16(m_Fixture.Server().GetListeningPort())));
            QVERIFY(client.expect(220));
            QString expected = marker;
            expected.replace(u"%IPADDRESS%"_s, u"127.0.0.1"_s);
            // The program runs as a process of its own and may finish late, so the file is polled
            // for.
            QTRY_VERIFY(QFile::exists(m_Markers.filePath(expected)));
            // Looks at the latest sound. While nothing has been played the index is -1, for which
            // value() gives an empty default, and the check is tried again.
            QTRY_COMPARE(m_Sounds.Played().value(m_Sounds.Played().size() - 1), sound);
        }
    }
};

QTEST_MAIN(TestEventsTab)
#include "tst_eventstab.moc"
