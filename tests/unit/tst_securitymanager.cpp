/*
 * Checks the IP filter from single entries up to the shared list. The first tables test free
 * functions that match, compare and normalise IPv4 and IPv6 entries; some run again through
 * CSecurityManager, which keeps the list in memory and in iplist.xml. Later tests cover the file's
 * layout, damaged files, failed saves, the change listener and use by several threads. init()
 * points the application folder at a new temporary one for each test and row, so every manager
 * made in a test works on the same file and no other test sees it.
 */
#include "accounts/IpFilterEntry.h"
#include "accounts/SecurityManager.h"
#include "foundation/AppDirectory.h"
#include "support/FileSizeLimit.h"
#include "support/TestData.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The list behind tests/fixtures/ipfilter/saved.xml: an address, the page's
// one-address range, a range, a wildcard, text that needs encoding and an
// empty entry.
const QStringList kSavedList = {u"10.0.0.1"_s,  u"192.168.1.1 192.168.1.1"_s, u"10.0.0.1-10.0.0.9"_s,
                                u"172.*.*.*"_s, u"<h&st>\u4E3B"_s,            QString()};

QByteArray SavedFixture()
{
    return TestData::readAll(TestData::fixturePath(u"ipfilter/saved.xml"_s));
}

// The saved fixture cut just after the UTF-16 text `marker`.
QByteArray SavedFixtureCutAfter(const QString& marker)
{
    const QByteArray bytes = SavedFixture();
    // utf16WithBom puts a two-byte mark in front. It stands only at the start of the file, so it
    // is dropped here to make the marker findable further in.
    const QByteArray encodedMarker = TestData::utf16WithBom(marker).mid(2);
    const qsizetype at = bytes.indexOf(encodedMarker);
    // A marker that is not found gives empty content. The rows that use this expect at least one
    // entry, so a wrong marker fails them.
    return at < 0 ? QByteArray() : bytes.left(at + encodedMarker.size());
}

QByteArray Garbage()
{
    // Three rounds of all 256 byte values, 768 bytes in all. Counting down makes it begin with FF
    // FE, the UTF-16 byte-order mark, so the garbage starts like a real file.
    QByteArray bytes;
    for (int round = 0; round < 3; ++round) {
        for (int value = 255; value >= 0; --value)
            bytes.append(char(value));
    }
    return bytes;
}

} // namespace

class TestSecurityManager : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString IPListPath() const { return m_dir->filePath(u"iplist.xml"_s); }

private slots:
    // Runs before each test function and each data row. The override must be set before a manager
    // loads or saves, or it would use the real application folder.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        SetAppDirectoryOverride(m_dir->path());
    }

    void cleanup()
    {
        // The override is lifted before the folder is deleted, so it never names a folder that is
        // gone.
        SetAppDirectoryOverride(QString());
        m_dir.reset();
    }

    void isIPInRange_data()
    {
        QTest::addColumn<QString>("low");
        QTest::addColumn<QString>("high");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("expected");

        QTest::newRow("inside") << u"10.0.0.1"_s << u"10.0.0.9"_s << u"10.0.0.5"_s << true;
        QTest::newRow("low end included") << u"10.0.0.1"_s << u"10.0.0.9"_s << u"10.0.0.1"_s << true;
        QTest::newRow("high end included") << u"10.0.0.1"_s << u"10.0.0.9"_s << u"10.0.0.9"_s << true;
        // As plain text "10.0.0.10" sorts between the two ends.
        QTest::newRow("numeric, not text order") << u"10.0.0.1"_s << u"10.0.0.9"_s << u"10.0.0.10"_s << false;
        QTest::newRow("below") << u"10.0.0.2"_s << u"10.0.0.9"_s << u"10.0.0.1"_s << false;
        // An address compares as one number from the left: the last part, 255, is above the 5 of
        // the high end, but 10.0 is below 10.1 and that decides.
        QTest::newRow("across parts") << u"10.0.255.250"_s << u"10.1.0.5"_s << u"10.0.255.255"_s << true;
        QTest::newRow("leading zeros") << u"192.168.001.001"_s << u"192.168.001.001"_s << u"192.168.1.1"_s << true;
        QTest::newRow("one address is not its prefix") << u"192.168.1.1"_s << u"192.168.1.1"_s << u"192.168.1.10"_s
                                                       << false;
        // The ends are not swapped, so a reversed range holds nothing.
        QTest::newRow("reversed ends") << u"10.0.0.9"_s << u"10.0.0.1"_s << u"10.0.0.5"_s << false;
        // A part that does not start with a digit counts as 0, and in the next row 7abc counts as
        // 7.
        QTest::newRow("non-numeric part reads 0") << u"10.0.0.x"_s << u"10.0.0.0"_s << u"10.0.0.0"_s << true;
        QTest::newRow("leading digits of a part") << u"10.0.0.7abc"_s << u"10.0.0.7"_s << u"10.0.0.7"_s << true;
        // In plain text order this address would lie between the two ends, yet ends with only
        // three parts must not take it in.
        QTest::newRow("three parts compare as text") << u"10.0.0"_s << u"10.0.9"_s << u"10.0.0.5"_s << false;
        QTest::newRow("words compare as text") << u"abc"_s << u"abc"_s << u"10.0.0.1"_s << false;
        QTest::newRow("empty range, real address") << QString() << QString() << u"10.0.0.1"_s << false;
        // Outside the address form, a text still matches a range whose two ends are that same
        // text.
        QTest::newRow("same text outside the address form") << u"host"_s << u"host"_s << u"host"_s << true;
    }

    void isIPInRange()
    {
        QFETCH(QString, low);
        QFETCH(QString, high);
        QFETCH(QString, address);
        QFETCH(bool, expected);
        QCOMPARE(IsIPInRange(low, high, address), expected);
    }

    void isIPInList_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("expected");

        // Each of the five characters may separate the ends of a range. The character goes into
        // the row's name, so a failure shows which one it was.
        for (const QChar separator : u"|,;- "_s) {
            const QStringList range = {u"10.0.0.1"_s + separator + u"10.0.0.9"_s};
            const QByteArray name = "separator '" + QString(separator).toUtf8() + "' ";
            QTest::newRow(QByteArray(name + "inside").constData()) << range << u"10.0.0.5"_s << true;
            QTest::newRow(QByteArray(name + "above").constData()) << range << u"10.0.0.10"_s << false;
        }
        // The space comes first, so the high end is "- 10.0.0.9", read as 0.0.0.9.
        QTest::newRow("spaced dash splits at the space") << QStringList{u"10.0.0.1 - 10.0.0.9"_s} << u"10.0.0.5"_s
                                                         << false;
        QTest::newRow("reversed range") << QStringList{u"10.0.0.9-10.0.0.1"_s} << u"10.0.0.5"_s << false;
        // One address written twice is a range with equal ends and holds that address alone.
        QTest::newRow("page form of one address") << QStringList{u"192.168.1.1 192.168.1.1"_s} << u"192.168.1.1"_s
                                                  << true;
        QTest::newRow("page form is only that address")
            << QStringList{u"192.168.1.1 192.168.1.1"_s} << u"192.168.1.10"_s << false;
        QTest::newRow("single address") << QStringList{u"192.168.1.1"_s} << u"192.168.1.1"_s << true;
        QTest::newRow("single address, longer last part") << QStringList{u"192.168.1.1"_s} << u"192.168.1.10"_s
                                                          << false;
        QTest::newRow("single address with zeros") << QStringList{u"192.168.001.001"_s} << u"192.168.1.1"_s << true;
        QTest::newRow("wildcard") << QStringList{u"172.*.*.*"_s} << u"172.16.0.1"_s << true;
        QTest::newRow("wildcard, other network") << QStringList{u"172.*.*.*"_s} << u"173.16.0.1"_s << false;
        QTest::newRow("all stars") << QStringList{u"*.*.*.*"_s} << u"8.8.8.8"_s << true;
        // A pattern must cover all four parts, so a lone star does not mean every address.
        QTest::newRow("lone star") << QStringList{u"*"_s} << u"8.8.8.8"_s << false;
        QTest::newRow("short pattern") << QStringList{u"192.168.*"_s} << u"192.168.1.1"_s << false;
        // Wildcard entries compare their parts as text, so 001 is not 1 here, although the single
        // address with zeros above does match.
        QTest::newRow("wildcard parts compare exactly") << QStringList{u"10.*.*.001"_s} << u"10.0.0.1"_s << false;
        // A star in the low end turns the entry into a pattern, and the high end no longer
        // matters. The next row shows that a star in the high end alone does not do this.
        QTest::newRow("wildcard ignores the high end") << QStringList{u"10.*.*.*-1.1.1.1"_s} << u"10.5.5.5"_s << true;
        QTest::newRow("star in the high end is a text") << QStringList{u"10.0.0.1-10.*.*.*"_s} << u"10.5.5.5"_s
                                                        << false;
        QTest::newRow("empty list") << QStringList() << u"10.0.0.1"_s << false;
        QTest::newRow("empty entry") << QStringList{QString()} << u"10.0.0.1"_s << false;
        QTest::newRow("lone separator") << QStringList{u"-"_s} << u"10.0.0.1"_s << false;
        QTest::newRow("garbage entry") << QStringList{u"not an address"_s} << u"10.0.0.1"_s << false;
        // Without a low end the empty text would sort below every address;
        // such a malformed entry must not admit or refuse the whole range.
        QTest::newRow("missing low end") << QStringList{u"-10.0.0.9"_s} << u"1.2.3.4"_s << false;
        // An open end is not read as "up to the last address": the entry matches nothing.
        QTest::newRow("missing high end") << QStringList{u"10.0.0.1-"_s} << u"10.0.0.5"_s << false;
        // Entries that are empty or unreadable are passed over and do not end the search.
        QTest::newRow("later entry matches") << QStringList{QString(), u"abc"_s, u"10.0.0.0-10.0.0.3"_s}
                                             << u"10.0.0.2"_s << true;
    }

    void isIPInList()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, address);
        QFETCH(bool, expected);
        CSecurityManager manager;
        // Also saves the list, which lands in this row's own folder.
        manager.UpdateIPList(entries);
        QCOMPARE(manager.IsIPInList(address), expected);
    }

    // IPv6 entries compare as numbers, so any spelling of an address is that
    // address; an entry of one family never matches an address of the other.
    void ipv6Entries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("expected");

        QTest::newRow("single") << u"2001:db8::1"_s << u"2001:db8::1"_s << true;
        QTest::newRow("single, other address") << u"2001:db8::1"_s << u"2001:db8::10"_s << false;
        QTest::newRow("upper case and zeros") << u"2001:DB8:0::1"_s << u"2001:db8::1"_s << true;
        QTest::newRow("written out in full") << u"2001:0db8:0000:0000:0000:0000:0000:0001"_s << u"2001:db8::1"_s
                                             << true;
        QTest::newRow("page form") << u"2001:db8::1 2001:DB8::1"_s << u"2001:db8::1"_s << true;
        // The same five separators as for IPv4. None of them occurs in an IPv6 address, so the
        // split is clear.
        for (const QChar separator : u"|,;- "_s) {
            const QString range = u"2001:db8::1"_s + separator + u"2001:db8::ff"_s;
            const QByteArray name = "range '" + QString(separator).toUtf8() + "' ";
            QTest::newRow(QByteArray(name + "inside").constData()) << range << u"2001:db8::a0"_s << true;
            QTest::newRow(QByteArray(name + "above").constData()) << range << u"2001:db8::100"_s << false;
        }
        QTest::newRow("range ends included") << u"2001:db8::1-2001:db8::ff"_s << u"2001:db8::ff"_s << true;
        // The high end is the number right after the low one: ffff plus one carries into the next
        // group and gives 1:0.
        QTest::newRow("range across groups") << u"2001:db8::ffff-2001:db8::1:0"_s << u"2001:db8::1:0"_s << true;
        // Groups are hexadecimal, so the last group 10 is sixteen and lies above 9.
        QTest::newRow("range, numeric not text order") << u"2001:db8::2-2001:db8::9"_s << u"2001:db8::10"_s
                                                       << false;
        QTest::newRow("reversed range") << u"2001:db8::9-2001:db8::1"_s << u"2001:db8::5"_s << false;
        QTest::newRow("prefix /32 inside") << u"2001:db8::/32"_s << u"2001:db8:ffff::7"_s << true;
        QTest::newRow("prefix /32 outside") << u"2001:db8::/32"_s << u"2001:db9::"_s << false;
        // 33 bits are the first two groups and the top bit of the third. That bit is 0 in 7fff, as
        // in the entry, and 1 in 8000, so the next row is outside.
        QTest::newRow("prefix inside a byte") << u"2001:db8::/33"_s << u"2001:db8:7fff::1"_s << true;
        QTest::newRow("prefix inside a byte, outside") << u"2001:db8::/33"_s << u"2001:db8:8000::"_s << false;
        // The bits after the prefix length are ignored in the entry too: with 64 bits only the
        // first four groups count.
        QTest::newRow("prefix with host bits set") << u"2001:db8::1/64"_s << u"2001:db8::ffff"_s << true;
        QTest::newRow("prefix /128") << u"::1/128"_s << u"::1"_s << true;
        QTest::newRow("prefix /128, next address") << u"::1/128"_s << u"::2"_s << false;
        // With length 0 no bit is compared, so every IPv6 address matches. An IPv4 address still
        // does not, as a row below shows.
        QTest::newRow("prefix /0") << u"::/0"_s << u"ffff::1"_s << true;
        QTest::newRow("prefix ignores the high end") << u"2001:db8::/32 ::1"_s << u"2001:db8::5"_s << true;

        QTest::newRow("v6 prefix /0, v4 address") << u"::/0"_s << u"10.0.0.1"_s << false;
        // The mapped form is an IPv6 entry, although it contains the very IPv4 address asked
        // about.
        QTest::newRow("mapped entry, v4 address") << u"::ffff:10.0.0.1"_s << u"10.0.0.1"_s << false;
        QTest::newRow("v6 range, v4 address") << u"::-ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"_s << u"10.0.0.1"_s
                                              << false;
        QTest::newRow("all stars, v6 address") << u"*.*.*.*"_s << u"2001:db8::1"_s << false;
        QTest::newRow("widest v4 range, v6 address") << u"0.0.0.0-255.255.255.255"_s << u"2001:db8::1"_s << false;
        QTest::newRow("v4 range, v6 address as text inside") << u"1.0.0.0-3.0.0.0"_s << u"2001:db8::1"_s << false;

        // Lengths run from 0 to 128 and are written in digits alone. An entry with any other
        // length matches nothing, not even the address in front of the slash.
        QTest::newRow("prefix length 129") << u"2001:db8::/129"_s << u"2001:db8::1"_s << false;
        QTest::newRow("prefix length not a number") << u"2001:db8::/x"_s << u"2001:db8::1"_s << false;
        QTest::newRow("prefix length signed") << u"2001:db8::/+3"_s << u"2001:db8::1"_s << false;
        QTest::newRow("prefix without length") << u"2001:db8::/"_s << u"2001:db8::1"_s << false;
        // An unreadable high end spoils the whole entry, so even its low end does not match.
        QTest::newRow("high end not an address") << u"2001:db8::1-zzz"_s << u"2001:db8::1"_s << false;
        QTest::newRow("missing high end") << u"2001:db8::1-"_s << u"2001:db8::1"_s << false;
        QTest::newRow("too many groups") << u"1:2:3:4:5:6:7:8:9"_s << u"1:2:3:4:5:6:7:8"_s << false;
        QTest::newRow("two double colons") << u"2001::db8::1"_s << u"2001:0:db8::1"_s << false;
        QTest::newRow("zone") << u"fe80::1%eth0"_s << u"fe80::1"_s << false;
    }

    void ipv6Entries()
    {
        QFETCH(QString, entry);
        QFETCH(QString, address);
        QFETCH(bool, expected);
        // The free function and a manager holding just this entry must agree.
        QCOMPARE(IsIPEntryMatch(entry, address), expected);
        CSecurityManager manager;
        // Holds for the malformed rows too: the list stores and saves an entry as given, and it
        // simply matches nothing.
        QVERIFY(manager.UpdateIPList({entry}));
        QCOMPARE(manager.IsIPInList(address), expected);
    }

    // The form the window stores and shows: each end spelt as the socket
    // layer writes addresses; nothing for what is not an IPv6 entry.
    void canonicalIPv6Entry_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("low");  // empty: refused
        QTest::addColumn<QString>("high");

        // A single address comes back as both ends, the same as a range of one.
        QTest::newRow("address") << u"2001:DB8:0::1"_s << u"2001:db8::1"_s << u"2001:db8::1"_s;
        QTest::newRow("range") << u"2001:db8::1-2001:DB8::FF"_s << u"2001:db8::1"_s << u"2001:db8::ff"_s;
        QTest::newRow("range with a space") << u"::1 ::2"_s << u"::1"_s << u"::2"_s;
        // The zero in front of the length is dropped, and a prefix fills both ends with the same
        // text.
        QTest::newRow("prefix") << u"2001:0db8::/032"_s << u"2001:db8::/32"_s << u"2001:db8::/32"_s;
        QTest::newRow("prefix twice") << u"2001:db8::/32 2001:DB8::/32"_s << u"2001:db8::/32"_s << u"2001:db8::/32"_s;
        QTest::newRow("one end of a range the same") << u"::1-::1"_s << u"::1"_s << u"::1"_s;
        // A prefix is a range already, so it cannot be one end of another. Only the same prefix
        // given twice, as in the row above, is accepted.
        QTest::newRow("two prefixes") << u"2001:db8::/32-2001:db9::/32"_s << QString() << QString();
        QTest::newRow("prefix to an address") << u"2001:db8::/32-2001:db9::"_s << QString() << QString();
        // Refused here, whereas the matching functions accept such an entry and find nothing in
        // it.
        QTest::newRow("reversed range") << u"::2-::1"_s << QString() << QString();
        QTest::newRow("prefix too long") << u"::/129"_s << QString() << QString();
        QTest::newRow("IPv4") << u"10.0.0.1"_s << QString() << QString();
        QTest::newRow("IPv4 end") << u"::1-10.0.0.1"_s << QString() << QString();
        QTest::newRow("empty") << QString() << QString() << QString();
        QTest::newRow("garbage") << u"2001:db8::g"_s << QString() << QString();
    }

    void canonicalIPv6Entry()
    {
        QFETCH(QString, text);
        QFETCH(QString, low);
        QFETCH(QString, high);
        const auto canonical = CanonicalIPv6Entry(text);
        // An empty low end in the row stands for a refusal, so a result must be there exactly when
        // one is expected.
        QCOMPARE(canonical.has_value(), !low.isEmpty());
        if (canonical)
            QCOMPARE(*canonical, std::pair(low, high));
    }

    void sameEntry_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("same");
        QTest::newRow("v4 equal") << u"10.0.0.1"_s << u"10.0.0.1"_s << true;
        // IPv4 entries are the same only if their texts are, so an address and its page form stay
        // two entries. The IPv6 rows below compare by meaning instead.
        QTest::newRow("v4 as written only") << u"10.0.0.1"_s << u"10.0.0.1 10.0.0.1"_s << false;
        QTest::newRow("v4 leading zeros stay apart") << u"10.0.0.1"_s << u"010.0.0.1"_s << false;
        QTest::newRow("v6 spellings") << u"2001:DB8:0::1"_s << u"2001:db8::1"_s << true;
        QTest::newRow("v6 page form") << u"2001:db8::1 2001:db8::1"_s << u"2001:db8::1"_s << true;
        QTest::newRow("v6 other address") << u"2001:db8::1"_s << u"2001:db8::2"_s << false;
        // Sharing the low end is not enough: 1 to 9 and 1 alone cover different addresses.
        QTest::newRow("v6 range and its low end") << u"::1-::9"_s << u"::1"_s << false;
        QTest::newRow("v6 prefix spellings") << u"2001:db8::/32"_s << u"2001:0DB8::/32 2001:db8::/32"_s << true;
        QTest::newRow("v6 prefix lengths") << u"2001:db8::/32"_s << u"2001:db8::/33"_s << false;
    }

    void sameEntry()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, same);
        QCOMPARE(IsSameIPEntry(first, second), same);
        // The order of the two entries must not matter.
        QCOMPARE(IsSameIPEntry(second, first), same);
    }

    // The automatic block and the window's command find an IPv6 address
    // listed in any spelling, as the low end of an entry only.
    void lowEndInAnySpelling()
    {
        const QStringList entries = {u"2001:DB8:0::1 2001:db8::1"_s, u"::5-::9"_s};
        QVERIFY(HasEntryWithLowEnd(entries, u"2001:db8::1"));
        QVERIFY(HasEntryWithLowEnd(entries, u"::5"));
        // Address 7 lies inside the range from 5 to 9, but it is not the low end, so the range is
        // not found for it.
        QVERIFY(!HasEntryWithLowEnd(entries, u"::7"));
        QVERIFY(!HasEntryWithLowEnd(entries, u"10.0.0.1"));
    }

    void writesTheFixedLayout()
    {
        CSecurityManager manager;
        // The update writes the file itself, with no separate call to save. The result must equal
        // the fixture byte for byte, so a change of layout or encoding shows up here.
        QVERIFY(manager.UpdateIPList(kSavedList));
        QCOMPARE(TestData::readAll(IPListPath()), SavedFixture());
        // One spelling of the name on a case-sensitive file system.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{u"iplist.xml"_s});
    }

    // Content is no reason for a load to fail in these rows: an empty or unreadable text gives an
    // empty list, and a cut file gives the entries read up to the cut.
    void loadsFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("as saved") << SavedFixture() << kSavedList;
        QTest::newRow("edited by hand")
            << TestData::readAll(TestData::fixturePath(u"ipfilter/hand-edited.xml"_s))
            << QStringList{u"10.1.1.1"_s, u"10.2.0.0;10.2.255.255"_s, u"\u4E3B\u6A5F"_s};
        QTest::newRow("empty") << QByteArray() << QStringList();
        // Only the two bytes of the mark, so there is a valid encoding but no text after it.
        QTest::newRow("byte-order mark only") << QByteArray("\xFF\xFE") << QStringList();
        QTest::newRow("garbage") << Garbage() << QStringList();
        QTest::newRow("cut after an entry") << SavedFixtureCutAfter(u"10.0.0.1</IPADDRESS>\r\n"_s)
                                            << QStringList{u"10.0.0.1"_s};
        // The cut entry is there, but its text never reached an end tag.
        QTest::newRow("cut inside an entry") << SavedFixtureCutAfter(u"<IPRANGE>192.168"_s)
                                             << QStringList{u"10.0.0.1"_s, QString()};
    }

    void loadsFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        CSecurityManager manager;
        // This also writes the file, so it must come before the row's content is put in its place.
        manager.UpdateIPList({u"1.1.1.1"_s}); // a load replaces, never appends
        QVERIFY(TestData::writeAll(IPListPath(), content));

        // With false the call loads the list, and with true it saves it.
        QVERIFY(manager.Serialize(false));
        QCOMPARE(manager.GetIPList(), expected);
    }

    void missingFileLoadsEmpty()
    {
        CSecurityManager manager;
        manager.UpdateIPList({u"1.1.1.1"_s});
        // Removing succeeds only because the update above has saved the file. A missing file then
        // counts as an empty list and not as a failure, unlike the next test.
        QVERIFY(QFile::remove(IPListPath()));

        QVERIFY(manager.LoadFromFile());
        QCOMPARE(manager.GetIPList(), QStringList());
        QVERIFY(!manager.IsIPInList(u"1.1.1.1"_s));
    }

    void unreadableFileFailsWithEmptyList()
    {
        CSecurityManager manager;
        manager.UpdateIPList({u"1.1.1.1"_s});
        QVERIFY(QFile::remove(IPListPath()));
        // A folder under the file's name exists but cannot be read as a file, whatever rights the
        // test runs with. The load reports this, and the old entries must not stay in force.
        QVERIFY(QDir(m_dir->path()).mkdir(u"iplist.xml"_s));

        QVERIFY(!manager.LoadFromFile());
        QCOMPARE(manager.GetIPList(), QStringList());
    }

    void failedSaveKeepsOldFile()
    {
        CSecurityManager manager;
        QVERIFY(manager.UpdateIPList({u"10.0.0.1"_s}));
        const QByteArray before = TestData::readAll(IPListPath());
        int notifications = 0;
        // Set after the first update, so the count covers only the failed one and the saves that
        // follow.
        manager.SetChangeListener([&notifications] { ++notifications; });
        const QStringList changed = {u"10.0.0.1"_s, u"10.0.0.2-10.0.0.8"_s};
        {
            // Sixteen bytes are too few for the list, so both ways of saving fail. The scope ends
            // the limit before the files are read back.
            ScopedFileSizeLimit limit(16);
            QVERIFY(!manager.UpdateIPList(changed));
            QVERIFY(!manager.Serialize(true));
        }
        QCOMPARE(TestData::readAll(IPListPath()), before);
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{u"iplist.xml"_s});
        // The change holds in memory, and the page still hears of it.
        QCOMPARE(manager.GetIPList(), changed);
        QVERIFY(manager.IsIPInList(u"10.0.0.5"_s));
        // One call for the update. Serialize(true) saves the list without changing it, so it adds
        // none.
        QCOMPARE(notifications, 1);
    }

    void listenerHearsEveryChangeAndNothingElse()
    {
        CSecurityManager manager;
        QVERIFY(manager.UpdateIPList({u"10.0.0.1"_s})); // no listener yet: nothing to call
        QStringList seen;
        // The listener asks the manager for its list. If the manager called it while holding a
        // lock that this needs, the test would hang here.
        manager.SetChangeListener([&] { seen.append(manager.GetIPList().join(u'/')); });

        manager.UpdateIPList({u"10.0.0.2"_s});
        // Setting the same list again still counts as a change, which is why the expected texts
        // show it twice.
        manager.UpdateIPList({u"10.0.0.2"_s});
        // Saving and loading do not call the listener, even though a load replaces the list.
        QVERIFY(manager.SaveToFile());
        QVERIFY(manager.LoadFromFile());
        manager.UpdateIPList({u"10.0.0.3"_s, u"10.0.0.4"_s});
        // Called once per change, and able to read the list it was told about.
        QCOMPARE(seen, (QStringList{u"10.0.0.2"_s, u"10.0.0.2"_s, u"10.0.0.3/10.0.0.4"_s}));

        // An empty function takes the listener away, and the update after it must neither call the
        // old one nor fail.
        manager.SetChangeListener({});
        manager.UpdateIPList({u"10.0.0.5"_s});
        QCOMPARE(seen.size(), 3);
    }

    void listenerRunsOnTheChangingThread()
    {
        CSecurityManager manager;
        std::thread::id notifiedOn;
        manager.SetChangeListener([&notifiedOn] { notifiedOn = std::this_thread::get_id(); });
        std::thread worker([&manager] { manager.UpdateIPList({u"10.0.0.1"_s}); });
        // Read before join(), because a joined thread has no id any more.
        const std::thread::id workerId = worker.get_id();
        // The join also makes the plain variable notifiedOn readable here without a lock, since
        // the worker's write is then complete.
        worker.join();
        QVERIFY(notifiedOn == workerId);
    }

    void concurrentUse()
    {
        CSecurityManager manager;
        // Runs before the listener is set, so this list of one entry is neither counted nor seen
        // by the size check.
        manager.UpdateIPList({u"10.0.0.1"_s});
        std::atomic<int> notifications = 0;
        // Threads count their errors instead of using QVERIFY, which would only leave the lambda.
        // The total is checked on the test's own thread.
        std::atomic<int> wrongAnswers = 0;
        manager.SetChangeListener([&] {
            ++notifications;
            // Each writer sets two entries, so any other size would mean a list seen half changed.
            if (manager.GetIPList().size() != 2)
                ++wrongAnswers;
        });

        constexpr int kWriters = 3;
        constexpr int kUpdates = 30;
        std::vector<std::jthread> threads;
        for (int writer = 0; writer < kWriters; ++writer) {
            // The writer's number is captured by value, because the loop changes the variable
            // while the threads run.
            threads.emplace_back([&manager, writer] {
                for (int update = 0; update < kUpdates; ++update)
                    manager.UpdateIPList({u"10.0.0.1"_s, u"20.0.%1.%2"_s.arg(writer).arg(update)});
            });
        }
        for (int reader = 0; reader < 3; ++reader) {
            threads.emplace_back([&manager, &wrongAnswers] {
                for (int check = 0; check < 2000; ++check) {
                    // The first address is in the starting list and in every update, and the
                    // second is in none. Both answers must therefore hold at any moment, even in
                    // the middle of an update.
                    if (!manager.IsIPInList(u"10.0.0.1"_s) || manager.IsIPInList(u"30.0.0.1"_s))
                        ++wrongAnswers;
                }
            });
        }
        // Must come before the results are read, so that no update is still under way.
        threads.clear(); // joins them all

        QCOMPARE(wrongAnswers.load(), 0);
        // Three writers with 30 updates each make 90 calls: none lost and none merged.
        QCOMPARE(notifications.load(), kWriters * kUpdates);
        // The file holds the last list that reached memory.
        CSecurityManager reloaded;
        // A second manager reads the same file. If a save could overtake a later one, the file
        // might end with an older list than the one in memory.
        QVERIFY(reloaded.LoadFromFile());
        QCOMPARE(reloaded.GetIPList(), manager.GetIPList());
    }
};

QTEST_GUILESS_MAIN(TestSecurityManager)
#include "tst_securitymanager.moc"
