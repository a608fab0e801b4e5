#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <iconv.h>

// Converts between UTF-16 text and one 8-bit (or multi-byte) character set
// through iconv. An iconv descriptor carries conversion state, so one object
// is used by one thread at a time; keep it around to avoid reopening iconv.
class CCharsetConverter
{
public:
    // `charset` is an iconv name such as "BIG5", "CP950" or "UTF-8".
    explicit CCharsetConverter(const QByteArray& charset);
    ~CCharsetConverter();
    CCharsetConverter(const CCharsetConverter&) = delete;
    CCharsetConverter& operator=(const CCharsetConverter&) = delete;

    // False when iconv does not know the character set; Encode and Decode
    // then return empty results.
    bool IsValid() const;
    const QByteArray& Charset() const { return m_charset; }
    // True for the iconv spellings of UTF-8 ("UTF-8", "utf8", ...).
    static bool IsUtf8Name(const QByteArray& charset);

    // The bytes of `text`; each character the set cannot represent (and each
    // unpaired surrogate) is written as `replacement`.
    QByteArray Encode(QStringView text, QByteArrayView replacement);

    // The text of `bytes`; each byte of an invalid sequence becomes U+FFFD.
    // When `incompleteTail` is given, an incomplete multi-byte sequence at the
    // very end is left unconverted and its length stored there (0 when there
    // is none), so that the caller can prepend it to the next piece;
    // otherwise such a tail is replaced like any invalid sequence.
    QString Decode(QByteArrayView bytes, qsizetype* incompleteTail = nullptr);

private:
    QByteArray m_charset;
    iconv_t m_toCharset;   // UTF-16 -> charset
    iconv_t m_fromCharset; // charset -> UTF-16
};
