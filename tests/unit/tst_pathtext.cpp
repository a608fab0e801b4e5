// The text operations on paths that the path checks rely on.
#include "ftp/PathText.h"

#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestPathText : public QObject
{
    Q_OBJECT

private slots:
    // CleanPath must answer as QDir::cleanPath does: folders are compared
    // in their cleaned forms.
    void cleanPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("clean");
        QTest::newRow("root") << u"/"_s << true;
        QTest::newRow("absolute") << u"/srv/ftp/f.bin"_s << true;
        QTest::newRow("relative") << u"srv/ftp"_s << true;
        QTest::newRow("hidden name") << u"/srv/.profile"_s << true;
        QTest::newRow("names with dots") << u"/a./..b/.../c.."_s << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("trailing slash") << u"/srv/ftp/"_s << false;
        QTest::newRow("doubled slash") << u"/srv//ftp"_s << false;
        QTest::newRow("leading doubled slash") << u"//srv"_s << false;
        QTest::newRow("dot step") << u"/srv/./ftp"_s << false;
        QTest::newRow("dot-dot step") << u"/srv/../ftp"_s << false;
        QTest::newRow("dot-dot at the end") << u"/srv/.."_s << false;
        QTest::newRow("dot at the start") << u"./srv"_s << false;
        QTest::newRow("dot alone") << u"."_s << false;
        QTest::newRow("dot-dot above the root") << u"/../srv"_s << false;
    }

    void cleanPath()
    {
        QFETCH(QString, path);
        QFETCH(bool, clean);
        QCOMPARE(IsCleanPath(path), clean);
        QCOMPARE(CleanPath(path), QDir::cleanPath(path));
    }

    // Long paths are scanned in blocks: a step to clean must be found
    // wherever it lies, across a block's edge and in the last characters.
    void cleanPathAtEveryPosition()
    {
        const QString strBase = u"/srv/ftp/archive/2027/january/reports/final"_s;
        for (const QString& strStep : {u"/"_s, u"/."_s, u"/.."_s, u"/.hidden"_s, u"/x"_s}) {
            for (qsizetype n = 1; n <= strBase.size(); ++n) {
                if (strBase.at(n - 1) == u'/')
                    continue;
                const QString strPath = strBase.left(n) + strStep + strBase.mid(n);
                QVERIFY2(IsCleanPath(strPath) == (QDir::cleanPath(strPath) == strPath), qPrintable(strPath));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestPathText)
#include "tst_pathtext.moc"
