#include "foundation/AppSettings.h"
#include "support/FileSizeLimit.h"
#include "support/TestData.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Several keys of one section written in one replacement of Tarvex.ini, as
// the configuration page saves its tabs: the same layout as key-by-key
// writes, and all of the keys or none.
class TestSettingsBatch : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_path;
    CAppSettings m_settings;

private slots:
    void init()
    {
        m_path = m_dir.filePath(u"Tarvex.ini"_s);
        QFile::remove(m_path);
        m_settings.SetIniPath(m_path);
    }

    void textsInOneWrite()
    {
        QVERIFY(TestData::writeAll(m_path, "; kept\n[Settings]\nPort=1\nOther=x\n"));
        QVERIFY(m_settings.WriteTexts(u"settings", {{u"port", u"2121"_s},
                                                    {u"WelcomeMsg", u"Line1\r\nC:\\ftp"_s},
                                                    {u"Address", u"由外部伺服器取得"_s}}));
        QCOMPARE(TestData::readAll(m_path),
                 u"; kept\n[Settings]\nPort=2121\nOther=x\nWelcomeMsg=Line1\\r\\nC:\\\\ftp\n"
                 u"Address=由外部伺服器取得\n"_s.toUtf8());
        QCOMPARE(m_settings.GetString(u"Settings", u"WelcomeMsg"), u"Line1\r\nC:\\ftp"_s);
    }

    // Keys of two sections, as the configuration page saves its tabs: each
    // lands in its own section, a new key after the section's last line.
    void sectionsInOneWrite()
    {
        QVERIFY(TestData::writeAll(m_path, "[TLS]\nRequire=0\n[Settings]\nPort=1\n"));
        QVERIFY(m_settings.WriteTexts({{u"Settings", u"Port", u"2121"_s},
                                       {u"TLS", u"Require", u"2"_s},
                                       {u"tls", u"KeyFile", u"/etc/tarvex/key.pem"_s}}));
        QCOMPARE(
            TestData::readAll(m_path),
            QByteArray("[TLS]\nRequire=2\nKeyFile=/etc/tarvex/key.pem\n[Settings]\nPort=2121\n"));
    }

    void numbersInOneWrite()
    {
        QVERIFY(m_settings.WriteNumbers(u"Statistics",
                                        {{u"FilesUploaded", 3}, {u"TotalSent64", 5000000000LL}}));
        QCOMPARE(TestData::readAll(m_path),
                 QByteArray("[Statistics]\nFilesUploaded=3\nTotalSent64=5000000000\n"));
    }

    // A file that cannot be replaced keeps every old value.
    void failedWriteChangesNoKey()
    {
        const QByteArray old = "[Settings]\nPort=2121\n; " + QByteArray(1000, 'x') + '\n';
        QVERIFY(TestData::writeAll(m_path, old));
        {
            ScopedFileSizeLimit limit(old.size());
            QVERIFY(!m_settings.WriteTexts(u"Settings",
                                           {{u"Port", u"21"_s}, {u"GoodbyeMsg", u"Later"_s}}));
        }
        QCOMPARE(TestData::readAll(m_path), old);
    }
};

QTEST_GUILESS_MAIN(TestSettingsBatch)
#include "tst_settingsbatch.moc"
