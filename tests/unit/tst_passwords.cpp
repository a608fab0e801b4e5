/*
 * Tests the two ways a password is stored, and the Base64 layer below one of them. The reversible
 * form turns the password into bytes of the current ANSI code page, encodes them as Base64,
 * reorders the characters and shifts each one, so its expected values depend on the code page a
 * row sets. The one-way form is a salted hash that can only be checked against a candidate
 * password. The last tests go through CUser, where an empty password and one that cannot be hashed
 * must lead to opposite results. The code page is state shared by the whole process, so it is
 * reset after each test.
 */
#include "accounts/Base64.h"
#include "accounts/Encryption.h"
#include "accounts/PasswordHash.h"
#include "accounts/User.h"
#include "foundation/CodePage.h"

#include <QElapsedTimer>
#include <QTest>

#include <initializer_list>

using namespace Qt::StringLiterals;

namespace {

// A stored form written as its code units, most of them above 127.
QString FromCodes(std::initializer_list<char16_t> codes)
{
    // Appending unit by unit keeps values that are not valid text on their own, such as the lone
    // surrogate 0xD800 used for the damaged forms.
    QString text;
    for (char16_t code : codes)
        text.append(QChar(code));
    return text;
}

} // namespace

// Most tests come in pairs: a function ending in _data fills the rows, and the function of the
// same name runs once for each row.
class TestPasswords : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each data row as well, so a code page chosen by one row cannot
    // change the bytes the next one works with.
    void cleanup() { SetAnsiCodePage(QString()); }

    void base64Encode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("text");
        // RFC 4648, section 10.
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("f") << "f"_ba << "Zg=="_ba;
        QTest::newRow("fo") << "fo"_ba << "Zm8="_ba;
        QTest::newRow("foo") << "foo"_ba << "Zm9v"_ba;
        QTest::newRow("foob") << "foob"_ba << "Zm9vYg=="_ba;
        QTest::newRow("fooba") << "fooba"_ba << "Zm9vYmE="_ba;
        QTest::newRow("foobar") << "foobar"_ba << "Zm9vYmFy"_ba;
        // Every byte value, "+" and "/" included, and a NUL inside.
        QTest::newRow("binary") << QByteArray("\xFB\xEF\xFF\x00\x10", 5) << "++//ABA="_ba;
        // 3072 bytes are 1024 groups of three, so there is no padding, and each "AAA" becomes
        // "QUFB". An error where the encoder moves to its next buffer step would break the
        // repetition.
        QTest::newRow("longer than one buffer step")
            << QByteArray(3072, 'A') << "QUFB"_ba.repeated(1024);
    }

    void base64Encode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, text);
        CBase64 base64;
        base64.Encode(bytes.constData(), bytes.size());
        QCOMPARE(base64.GetEncodedBuffer(), text);
        // The overload without a length stops at the first NUL. The "binary" row has one at index
        // 3 and would be cut to three bytes, so it is tested only with an explicit size.
        if (!bytes.contains('\0')) {
            CBase64 fromCString;
            fromCString.Encode(bytes.constData());
            QCOMPARE(fromCString.GetEncodedBuffer(), text);
        }
    }

    // Decoding is lenient: the rows fix what comes out of imperfect text, and none of them expects
    // an error. Encoded text holds no NUL, so both overloads can be checked for every row here.
    void base64Decode_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray() << QByteArray();
        QTest::newRow("f") << "Zg=="_ba << "f"_ba;
        QTest::newRow("foob") << "Zm9vYg=="_ba << "foob"_ba;
        QTest::newRow("foobar") << "Zm9vYmFy"_ba << "foobar"_ba;
        QTest::newRow("binary") << "++//ABA="_ba << QByteArray("\xFB\xEF\xFF\x00\x10", 5);
        // The escapes are the codes 7 to 13 in ascending order, followed by a plain space. Without
        // them the text reads "Zm9vYmFy", which is "foobar".
        QTest::newRow("white space 7 to 13 and 32 is dropped")
            << "Zm\a9v\b\tY\n\vm\f\rF y"_ba << "foobar"_ba;
        // The second group, "Zm8=", would decode to "fo", but nothing after the first "=" is read.
        QTest::newRow("= ends the data") << "Zg==Zm8="_ba << "f"_ba;
        QTest::newRow("missing padding") << "Zm9vYg"_ba << "foob"_ba;
        // "Zm9v" gives "foo". The remaining "Y" carries only 6 bits, too few for a byte, and is
        // dropped.
        QTest::newRow("lone last character") << "Zm9vY"_ba << "foo"_ba;
        // "!" is outside the alphabet: it counts as "A" (0), 'Z' << 2 = 'd'.
        QTest::newRow("character outside the alphabet") << "Z!=="_ba << "d"_ba;
    }

    void base64Decode()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, bytes);
        CBase64 base64;
        base64.Decode(text.constData(), text.size());
        QCOMPARE(base64.GetDecodedBuffer(), bytes);
        CBase64 fromCString;
        fromCString.Decode(text.constData());
        QCOMPARE(fromCString.GetDecodedBuffer(), bytes);
    }

    // Each row gives the code page, the password and the exact stored text, so a change to the
    // order or the shifts shows up even if enciphering and deciphering still undo each other.
    // Files already written depend on these values.
    void encipher_data()
    {
        QTest::addColumn<QString>("codePage");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("stored");
        // Worked by hand: "abc" -> Base64 "YWJj" (n = 4) -> odd positions
        // "Wj", then even "YJ" -> "WjYJ" -> each plus 4 + position:
        // W+4 = '[', j+5 = 'o', Y+6 = '_', J+7 = 'Q'.
        QTest::newRow("abc") << u"UTF-8"_s << u"abc"_s << u"[o_Q"_s;
        // "YQ==" -> "Q=Y=" -> 'Q'+4, '='+5, 'Y'+6, '='+7.
        QTest::newRow("one byte") << u"UTF-8"_s << u"a"_s << u"UB_D"_s;
        // "c2VjcmV0" (n = 8) -> "2jm0cVcV" -> shifts 8 to 15.
        QTest::newRow("secret") << u"UTF-8"_s << u"secret"_s << u":sw;ocqe"_s;
        // "UGFzc3cwcmQh" (n = 12): codes above 127 appear.
        QTest::newRow("Passw0rd!") << u"UTF-8"_s << u"Passw0rd!"_s
                                   << FromCodes({83, 135, 65, 134, 125, 121, 103, 89, 119, 120, 121, 104});
        // The bytes encode to "UEBzcyB3b3Jk" (n = 12). Odd positions "Ezy33k" come first, then
        // even "UBcBbJ", with shifts 12 to 23: E (69) + 12 = 81, z (122) + 13 = 135, and at the
        // end J (74) + 23 = 97.
        QTest::newRow("space inside") << u"UTF-8"_s << u"P@ss word"_s
                                      << FromCodes({81, 135, 135, 66, 67, 124, 103, 85, 119, 87, 120, 97});
        // A file written on a Traditional Chinese system: Big5 bytes
        // B1 4B BD 58 -> "sUu9WA==".
        QTest::newRow("Big5") << u"BIG5"_s << u"密碼"_s
                              << FromCodes({93, 66, 75, 72, 127, 130, 101, 76});
        // The same text in a UTF-8 code page: E5 AF 86 E7 A2 BC -> "5a+G56K8".
        QTest::newRow("UTF-8") << u"UTF-8"_s << u"密碼"_s << u"iP@CA8CZ"_s;
        // No bytes give no Base64 text, so an empty password is stored as an empty string, without
        // padding or a marker.
        QTest::newRow("empty") << u"UTF-8"_s << QString() << QString();
    }

    void encipher()
    {
        QFETCH(QString, codePage);
        QFETCH(QString, password);
        QFETCH(QString, stored);
        // The code page must be set before either direction runs, because both convert between
        // text and bytes with it.
        QVERIFY(SetAnsiCodePage(codePage));
        const CEncryption encryption;
        QCOMPARE(encryption.EncryptPassword(password), stored);
        QCOMPARE(encryption.DecryptPassword(stored), password);
        const qsizetype bytes = ToAnsiString(password).size();
        // Base64 writes four characters for each group of three bytes begun, and the later steps
        // keep that length. The count is of code page bytes, not of characters: two Chinese
        // characters are 4 bytes in Big5 and 6 in UTF-8, and both give 8 units.
        QCOMPARE(stored.size(), 4 * ((bytes + 2) / 3));
    }

    // The stored form carries no checksum, so damage is not reported as an error. Deciphering just
    // yields some other text, which must be the same on each call.
    void damagedStoredFormGivesAnotherPassword_data()
    {
        QTest::addColumn<QString>("stored");
        QString changed = u":sw;ocqe"_s;
        // Position 2 holds 'w', which is 'm' plus 10. With 'x' it becomes 'n', the Base64 text
        // reads "c2VjcnV0", and the password comes out as "secrut".
        changed[2] = QChar(u'x');
        QTest::newRow("one unit changed") << changed;
        QTest::newRow("length not a multiple of 4") << u":sw;ocq"_s;
        QTest::newRow("units far outside the alphabet") << FromCodes({0xFFFF, 1, 0x4E2D, 0xD800});
        QTest::newRow("plain text") << u"open sesame"_s;
    }

    void damagedStoredFormGivesAnotherPassword()
    {
        QFETCH(QString, stored);
        const QString password = CEncryption().DecryptPassword(stored);
        QVERIFY(password != u"secret");
        QCOMPARE(CEncryption().DecryptPassword(stored), password); // no randomness
    }

    // ISO-8859-1 has no code for the Chinese character, so it turns into "?" before enciphering.
    // The loss is permanent: deciphering can only return the "?".
    void charactersOutsideTheCodePageAreLost()
    {
        QVERIFY(SetAnsiCodePage(u"ISO-8859-1"_s));
        const CEncryption encryption;
        QCOMPARE(encryption.DecryptPassword(encryption.EncryptPassword(u"pw密"_s)), u"pw?"_s);
    }

    void hashAndVerify_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("ascii") << u"s3cret"_s;
        QTest::newRow("non-ascii with spaces") << u"密碼 and more"_s;
        QTest::newRow("one character") << u"x"_s;
    }

    // Besides accepting the right password, the hash must refuse near misses: one character more,
    // one less, another case, and nothing at all. For the row "x", the shortened password is
    // itself empty.
    void hashAndVerify()
    {
        QFETCH(QString, password);
        const QString hash = HashPassword(password);
        QVERIFY2(hash.startsWith(u"$y$"), qPrintable(hash));
        QVERIFY(IsPasswordHash(hash));
        QVERIFY(VerifyPassword(password, hash));

        QVERIFY(!VerifyPassword(password + u'x', hash));
        QVERIFY(!VerifyPassword(password.chopped(1), hash));
        // The second condition lets a password without letters to change pass, since its
        // upper-case form is the same password.
        QVERIFY(!VerifyPassword(password.toUpper(), hash) || password.toUpper() == password);
        QVERIFY(!VerifyPassword(QString(), hash));

        const QString second = HashPassword(password);
        QVERIFY(second != hash); // a fresh salt every time
        // Two hashes of one password differ, yet both verify, so the salt has to be part of the
        // stored text.
        QVERIFY(VerifyPassword(password, second));
    }

    // Looking like a hash and matching a password are separate questions. The locked marker and a
    // damaged "$y$" text count as hashes although no password tried here fits them.
    void verifyRejectsWhatIsNotAHash_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("isHash");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("locked") << QString::fromUtf16(LOCKED_PASSWORD_HASH) << true;
        QTest::newRow("damaged yescrypt") << u"$y$j9T$garbage"_s << true;
        // This is the reversible form of "secret" from encipher_data(). VerifyPassword() must not
        // decipher it, nor compare the plain text of the next row, or the check for "secret" would
        // succeed.
        QTest::newRow("enciphered form") << u":sw;ocqe"_s << false;
        QTest::newRow("plain password") << u"secret"_s << false;
        QTest::newRow("old DES hash of the password") << u"abNANd1rDfiNc"_s << false;
    }

    void verifyRejectsWhatIsNotAHash()
    {
        QFETCH(QString, stored);
        QFETCH(bool, isHash);
        QVERIFY(!VerifyPassword(u"secret"_s, stored));
        QVERIFY(!VerifyPassword(QString(), stored));
        QCOMPARE(IsPasswordHash(stored), isHash);
    }

    // An empty password means that none is required: SetPassword() stores an empty hash, and
    // CheckPassword() then accepts any text. Callers that need a real login must ask HasPassword()
    // first.
    void emptyPasswordAcceptsAnything()
    {
        CUser user;
        QVERIFY(user.SetPassword(u"first"_s));
        QVERIFY(user.HasPassword());
        QVERIFY(!user.CheckPassword(u"anything"_s));
        QVERIFY(user.SetPassword(QString()));
        QVERIFY(!user.HasPassword());
        QVERIFY(user.GetPasswordHash().isEmpty());
        QVERIFY(user.CheckPassword(u"anything"_s));
        QVERIFY(user.CheckPassword(QString()));
    }

    // A password that cannot be hashed must not leave the hash empty, because an account with an
    // empty hash accepts anything. SetPassword() reports failure but stores the locked marker, so
    // HasPassword() stays true and both checks fail. Setting a password that can be hashed unlocks
    // the account again.
    void passwordTooLongToHashLocksTheAccount()
    {
        const QString tooLong(600, u'a');
        QCOMPARE(HashPassword(tooLong), QString::fromUtf16(LOCKED_PASSWORD_HASH));
        CUser user;
        QVERIFY(!user.SetPassword(tooLong));
        QVERIFY(user.HasPassword());
        QVERIFY(!user.CheckPassword(tooLong));
        QVERIFY(!user.CheckPassword(QString()));
        QVERIFY(user.SetPassword(u"short"_s));
        QVERIFY(user.CheckPassword(u"short"_s));
    }

    // How long one login's check takes on this machine; printed, not judged.
    void timeOfOneCheck()
    {
        // The hash is made before the timer starts, so only the checks are measured.
        const QString hash = HashPassword(u"s3cret"_s);
        constexpr int rounds = 10;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < rounds; ++i)
            QVERIFY(VerifyPassword(u"s3cret"_s, hash));
        // Nanoseconds divided by the rounds and by a million give milliseconds per check:
        // 50,000,000 ns over 10 rounds print as 5.00.
        qInfo("one password check takes %.2f ms", double(timer.nsecsElapsed()) / rounds / 1e6);
    }
};

QTEST_GUILESS_MAIN(TestPasswords)
#include "tst_passwords.moc"
