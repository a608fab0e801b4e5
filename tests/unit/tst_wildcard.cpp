/*
 * Fixes the results expected of MatchWildcard, which holds one name against one pattern, and of
 * MatchesTypeFilter, which holds a name against a list of patterns separated by semicolons. Each
 * slot ending in _data fills a table, and Qt Test runs the slot of the same name once for every
 * row. QFETCH finds a column by its name, so renaming or retyping a column has to be done in both
 * slots. The rows describe rules that differ from usual shell globbing, so they are the reference
 * when the matcher changes.
 */
#include "foundation/Wildcard.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestWildcard : public QObject
{
    Q_OBJECT

private slots:
    void matchWildcard_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("matches");

        QTest::newRow("exact name") << u"readme.txt"_s << u"readme.txt"_s << true;
        QTest::newRow("letters compare without case") << u"ReadMe.TXT"_s << u"readme.txt"_s << true;
        QTest::newRow("different letter") << u"readme.txt"_s << u"readme.txu"_s << false;
        QTest::newRow("name longer than pattern") << u"ab"_s << u"a"_s << false;
        QTest::newRow("pattern longer than name") << u"a"_s << u"ab"_s << false;

        QTest::newRow("? takes one character") << u"ab"_s << u"a?"_s << true;
        QTest::newRow("? needs a character") << u"a"_s << u"a?"_s << false;
        QTest::newRow("? takes a dot") << u"a.b"_s << u"a?b"_s << true;

        QTest::newRow("* last takes the rest") << u"abcd"_s << u"abc*"_s << true;
        QTest::newRow("* last needs a character") << u"abc"_s << u"abc*"_s << false;
        QTest::newRow("* alone") << u"anything.at.all"_s << u"*"_s << true;
        QTest::newRow("*.txt") << u"notes.txt"_s << u"*.txt"_s << true;
        // The star runs only to the first dot, at index 1 of a.b.txt, and then t meets b. No later
        // dot is tried.
        QTest::newRow("*.txt, second dot") << u"a.b.txt"_s << u"*.txt"_s << false;
        QTest::newRow("*.txt, no dot") << u"notes"_s << u"*.txt"_s << false;
        // With a character after it the star may take nothing, while a star at the end needs at
        // least one character.
        QTest::newRow("* followed by the first character") << u"abc"_s << u"*abc"_s << true;
        // The star stops before the a at index 0, ab uses up the pattern, and the second ab of the
        // name is left over.
        QTest::newRow("* stops at the first occurrence") << u"abab"_s << u"*ab"_s << false;
        QTest::newRow("a*b*c") << u"axxbyyc"_s << u"a*b*c"_s << true;

        QTest::newRow("*.* with extension") << u"photo.jpg"_s << u"*.*"_s << true;
        QTest::newRow("*.* with two dots") << u"a.b.c"_s << u"*.*"_s << true;
        QTest::newRow("*.* without dot") << u"README"_s << u"*.*"_s << true;
        QTest::newRow("*.* with leading dot") << u".profile"_s << u"*.*"_s << true;
        // A name that has run out still matches when exactly .* remains of the pattern, but only
        // if the name holds no dot, as the v1.2 row shows.
        QTest::newRow("rest .* without dot in name") << u"readme"_s << u"readme.*"_s << true;
        QTest::newRow("rest .x is no remainder rule") << u"readme"_s << u"readme.x"_s << false;
        QTest::newRow("rest .* but a dot in the name") << u"v1.2"_s << u"v1.2.*"_s << false;
        // The dot in the name uses up the dot in the pattern, so a lone star remains with nothing
        // to take.
        QTest::newRow("* last after the name ran out") << u"a."_s << u"a.*"_s << false;

        QTest::newRow("*.jpg takes JPG") << u"photo.JPG"_s << u"*.jpg"_s << true;
        QTest::newRow("letter after * compares with case") << u"photo.jpg"_s << u"*J"_s << false;
        QTest::newRow("letter after * found with its case") << u"photoJ"_s << u"*J"_s << true;
        // The j at index 1 is passed over because of its case, the J at index 2 fits, and yz
        // follows.
        QTest::newRow("letter after * skips the other case")
            << u"xjJyz"_s << u"*Jyz"_s << true;
        QTest::newRow("? after * is a literal question mark") << u"abc"_s << u"*?"_s << false;

        QTest::newRow("empty name, empty pattern") << QString() << QString() << true;
        QTest::newRow("empty name, *") << QString() << u"*"_s << false;
        QTest::newRow("name, empty pattern") << u"a"_s << QString() << false;
        QTest::newRow("non-ASCII without case") << u"ÄRGER.txt"_s << u"ärger.txt"_s << true;
    }

    void matchWildcard()
    {
        QFETCH(QString, name);
        QFETCH(QString, pattern);
        QFETCH(bool, matches);
        QCOMPARE(MatchWildcard(name, pattern), matches);
    }

    void matchesTypeFilter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("matches");

        QTest::newRow("default filter, folder name") << u"music"_s << u"*.*"_s << true;
        QTest::newRow("first pattern") << u"song.mp3"_s << u"*.mp3;*.ogg"_s << true;
        QTest::newRow("second pattern") << u"song.ogg"_s << u"*.mp3;*.ogg"_s << true;
        QTest::newRow("no pattern fits") << u"song.wav"_s << u"*.mp3;*.ogg"_s << false;
        QTest::newRow("folder without extension") << u"music"_s << u"*.mp3;*.ogg"_s << false;
        QTest::newRow("white space around patterns") << u"song.ogg"_s << u" *.mp3 ;  *.ogg "_s << true;
        QTest::newRow("empty filter") << u"song.mp3"_s << QString() << false;
        // Pieces are tried from the left and an empty one stops the search, so *.ogg is not
        // reached.
        QTest::newRow("empty piece ends the search") << u"song.ogg"_s << u"*.mp3;;*.ogg"_s << false;
        QTest::newRow("blank piece ends the search") << u"song.ogg"_s << u"*.mp3; ;*.ogg"_s << false;
        QTest::newRow("match before an empty piece") << u"song.mp3"_s << u"*.mp3;;*.ogg"_s << true;
        QTest::newRow("trailing separator") << u"song.mp3"_s << u"*.mp3;"_s << true;
    }

    void matchesTypeFilter()
    {
        QFETCH(QString, name);
        QFETCH(QString, filter);
        QFETCH(bool, matches);
        QCOMPARE(MatchesTypeFilter(name, filter), matches);
    }
};

QTEST_GUILESS_MAIN(TestWildcard)
#include "tst_wildcard.moc"
