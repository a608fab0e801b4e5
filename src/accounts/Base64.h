#pragma once

#include <QByteArray>

// Base64 with the standard alphabet (A-Z, a-z, 0-9, "+", "/"), "=" padding
// and no line breaks: the codec behind the enciphered passwords of older
// users.xml files (Encryption.h), kept to read those files.
//
// Decoding drops the white space characters 7 to 13 and 32 first; "=" (or the
// end of the text) ends the data, and a character outside the alphabet counts
// as the value 0. Nothing is reported as an error.
//
// Each buffer is held at a multiple of 4096 bytes and zero-filled whenever it
// is prepared, so its contents always end in a NUL. One object belongs to one
// thread.
class CBase64
{
public:
    CBase64() = default;
    virtual ~CBase64() = default;

    // Encodes the bytes up to the first NUL, or `length` bytes.
    virtual void Encode(const char* text);
    virtual void Encode(const char* bytes, qsizetype length);
    // Decodes the text up to the first NUL, or `length` characters.
    virtual void Decode(const char* text);
    virtual void Decode(const char* text, qsizetype length);
    // The bytes the last Decode produced.
    virtual QByteArray GetDecodedBuffer() const;
    // The text the last Encode produced.
    virtual QByteArray GetEncodedBuffer() const;

protected:
    virtual void AllocEncodedBuffer(qsizetype size);
    virtual void AllocDecodedBuffer(qsizetype size);
    // Puts Decode's input into the encoded buffer without its white space.
    virtual void SetEncodedBuffer(const char* text, qsizetype length);
    // Puts Encode's input into the decoded buffer.
    virtual void SetDecodedBuffer(const char* bytes, qsizetype length);
    // Writes four characters for `count` (1 to 3) bytes, padded with "=".
    virtual void EncodeGroup(const unsigned char* bytes, qsizetype count, char* out) const;
    // Decodes four characters into up to three bytes; returns how many.
    virtual int DecodeGroup(const char* group, unsigned char* out) const;
    virtual void SplitToSextets(const unsigned char* bytes, unsigned char* sextets) const;
    virtual void JoinSextets(const unsigned char* sextets, unsigned char* bytes) const;
    virtual bool IsSkippedWhiteSpace(char c) const;

private:
    struct Buffer
    {
        QByteArray storage; // capacity: a multiple of 4096 bytes, zero past `length`
        qsizetype length = 0;

        void Prepare(qsizetype size);
        char* Data() { return storage.data(); }
        QByteArray Contents() const { return storage.left(length); }
    };

    Buffer m_Encoded;
    Buffer m_Decoded;
};
