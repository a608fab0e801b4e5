#include "accounts/Encryption.h"

#include "accounts/Base64.h"
#include "foundation/CodePage.h"

namespace {

// The shift of the character at `position` in a stored form of `length`
// characters; adding it enciphers, subtracting it deciphers (modulo 65536,
// which char16_t arithmetic gives).
char16_t Shift(qsizetype length, qsizetype position)
{
    return static_cast<char16_t>(length + position);
}

} // namespace

QString CEncryption::EncryptPassword(const QString& password) const
{
    CBase64 base64;
    const QByteArray bytes = ToAnsiString(password);
    base64.Encode(bytes.constData(), bytes.size());
    const QByteArray text = base64.GetEncodedBuffer();
    const qsizetype n = text.size();

    QString stored;
    stored.reserve(n);
    for (qsizetype start : {1, 0}) {
        for (qsizetype i = start; i < n; i += 2)
            stored.append(QChar(static_cast<char16_t>(uchar(text[i]) + Shift(n, stored.size()))));
    }
    return stored;
}

QString CEncryption::DecryptPassword(const QString& stored) const
{
    const qsizetype n = stored.size();
    QString unshifted(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        unshifted[i] = QChar(static_cast<char16_t>(stored[i].unicode() - Shift(n, i)));

    // The first n / 2 characters came from the odd positions, the rest from
    // the even ones.
    const qsizetype oddCount = n / 2;
    QString text(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        text[i] = unshifted[i % 2 ? i / 2 : oddCount + i / 2];

    CBase64 base64;
    const QByteArray encoded = ToAnsiString(text);
    base64.Decode(encoded.constData(), encoded.size());
    return FromAnsiString(base64.GetDecodedBuffer());
}
