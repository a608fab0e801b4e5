#pragma once

#include <QFile>
#include <QString>

#include <memory>

class CCharsetConverter;

// A text file that reads UTF-16 little-endian files (recognised by their
// byte-order mark) and 8-bit files in a chosen code page, and writes either
// form. Lines are read without their line end; WriteString writes exactly the
// text it is given, so callers add "\r\n" themselves.
//
// Errors are not thrown: Open returns false (with errno in `error`), and a
// failed read or write makes ReadString/WriteString return false and
// HasFailed() true for the rest of the file's life.
//
// One object is used by one thread at a time.
class CStdioFileEx
{
public:
    // Open flags. Without modeWrite, modeReadWrite or modeCreate the file is
    // opened for reading, and a file that starts with FF FE is read as UTF-16.
    enum OpenFlag : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        modeCreate = 0x1000,      // create when missing; empties the file unless modeNoTruncate
        modeNoTruncate = 0x2000,  // with modeCreate: keep the content of an existing file
        shareDenyWrite = 0x0020,  // hold an exclusive advisory lock (flock) while open; Open
                                  // fails when another open file holds one
        modeWriteUtf16 = 0x20000, // WriteString writes UTF-16 LE, starting with the byte-order mark
    };

    // Code pages of 8-bit files. Any other number n means the iconv
    // character set "CPn" (950 is CP950, Traditional Chinese).
    static constexpr int CodePageAnsi = -1;    // the process-wide ANSI code page (CodePage.h)
    static constexpr int CodePageUtf8 = 65001;

    CStdioFileEx();
    ~CStdioFileEx();
    CStdioFileEx(const CStdioFileEx&) = delete;
    CStdioFileEx& operator=(const CStdioFileEx&) = delete;

    bool Open(const QString& path, unsigned flags, int* error = nullptr);
    // Flushes and closes; false when buffered data could not be written or
    // an earlier read or write failed.
    bool Close();
    bool Flush();
    bool IsOpen() const;

    void SetCodePage(int codePage);
    int GetCodePage() const { return m_nFileCodePage; }
    bool IsUnicodeText() const { return m_bIsUnicodeText; }
    unsigned GetFlags() const { return m_nFlags; }
    bool HasFailed() const { return m_bFailed; }

    // One line without its line end ("\r\n", or a single "\r" or "\n").
    // A line of an 8-bit file longer than 4095 bytes comes back in pieces of
    // at most 4095 bytes. Returns false at the end of the file or on a read
    // error. A line whose code page iconv does not know leaves `line` as it was.
    bool ReadString(QString& line);

    // 8-bit files: the text in the file's code page, a character the code
    // page cannot represent written as "#" (UTF-8 represents them all).
    // modeWriteUtf16: the UTF-16 LE code units, after the byte-order mark
    // when the file stands at position 0.
    bool WriteString(const QString& text);

    qint64 GetPosition() const;
    qint64 GetLength() const;
    bool SeekToEnd();

private:
    bool ReadUtf16Line(QString& line);
    bool ReadByteLine(QString& line);
    bool WriteBytes(const QByteArray& bytes);
    CCharsetConverter& Converter();
    bool PrepareDescriptor(int fd, unsigned flags);

    QFile m_file;
    bool m_bIsUnicodeText = false;
    unsigned m_nFlags = 0;
    int m_nFileCodePage = CodePageAnsi;
    bool m_bFailed = false;
    std::unique_ptr<CCharsetConverter> m_converter; // for the current code page, made on first use
};
