/*
 * Reads and writes text line by line through a QFile laid over a descriptor from open(2), which
 * lets the lock and the byte-order mark be handled before Qt takes over. Open settles whether a
 * file is read as UTF-16 or as 8-bit text, and ReadString picks the line reader by that;
 * WriteString goes by the open flags instead. 8-bit text passes through a converter kept for the
 * current code page. Failed reads, writes and flushes set one flag that stops further reading and
 * writing until the next Open.
 */
#include "foundation/StdioFileEx.h"

#include "foundation/CharsetConverter.h"
#include "foundation/CodePage.h"

#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr qsizetype kMaxBytePiece = 4095; // bytes of an 8-bit line returned by one ReadString
constexpr qsizetype kUtf16Block = 4096;   // bytes examined at a time when looking for a line feed
const QByteArray kUtf16ByteOrderMark("\xFF\xFE", 2);

int PosixOpenFlags(unsigned flags)
{
    // An flock lock lasts as long as a copy of its descriptor is open, so a program started
    // meanwhile must not inherit one.
    int result = O_CLOEXEC;
    if (flags & CStdioFileEx::modeReadWrite)
        result |= O_RDWR;
    else if (flags & CStdioFileEx::modeWrite)
        result |= O_WRONLY;
    else
        result |= O_RDONLY;
    if (flags & CStdioFileEx::modeCreate)
        result |= (flags & CStdioFileEx::modeNoTruncate) ? O_CREAT : O_CREAT | O_TRUNC;
    return result;
}

QIODevice::OpenMode DeviceMode(unsigned flags)
{
    if (flags & CStdioFileEx::modeReadWrite)
        return QIODevice::ReadWrite;
    if (flags & CStdioFileEx::modeWrite)
        return QIODevice::WriteOnly;
    return QIODevice::ReadOnly;
}

bool IsForReading(unsigned flags)
{
    return !(flags & (CStdioFileEx::modeWrite | CStdioFileEx::modeReadWrite | CStdioFileEx::modeCreate));
}

QByteArray CharsetOfCodePage(int codePage)
{
    if (codePage == CStdioFileEx::CodePageAnsi)
        return AnsiCodePage().toLatin1();
    if (codePage == CStdioFileEx::CodePageUtf8)
        return QByteArrayLiteral("UTF-8");
    return "CP" + QByteArray::number(codePage);
}

void RemoveLineEnd(QString& line)
{
    // The pair is tested first so that it goes as a whole. One line end at most is removed: a "\r"
    // in the middle of a line stays.
    if (line.endsWith(u"\r\n"))
        line.chop(2);
    else if (line.endsWith(u'\r') || line.endsWith(u'\n'))
        line.chop(1);
}

} // namespace

CStdioFileEx::CStdioFileEx() = default;

CStdioFileEx::~CStdioFileEx()
{
    Close();
}

bool CStdioFileEx::Open(const QString& path, unsigned flags, int* error)
{
    // Closing flushes the previous file and may set m_bFailed, so the state is reset only
    // afterwards.
    Close();
    m_bIsUnicodeText = false;
    m_bFailed = false;
    m_nFlags = flags;
    const int fd = ::open(QFile::encodeName(path).constData(), PosixOpenFlags(flags), 0666);
    if (fd < 0 || !PrepareDescriptor(fd, flags)) {
        // Read before close(), which may change errno.
        if (error)
            *error = errno;
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    if (!m_file.open(fd, DeviceMode(flags), QFileDevice::AutoCloseHandle)) {
        if (error)
            *error = EIO;
        ::close(fd);
        return false;
    }
    if (error)
        *error = 0;
    return true;
}

// Takes the lock that shareDenyWrite asks for and, for a file opened for
// reading, looks for the UTF-16 byte-order mark. Leaves errno set on failure.
bool CStdioFileEx::PrepareDescriptor(int fd, unsigned flags)
{
    if ((flags & shareDenyWrite) && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return false;
    if (!IsForReading(flags))
        return true;
    // pread leaves the file offset at 0, so ReadUtf16Line still meets the mark and skips it
    // itself. A file of fewer than two bytes never equals the mark and is read as 8-bit text.
    char head[2];
    const ssize_t count = ::pread(fd, head, sizeof head, 0);
    if (count < 0)
        return false;
    m_bIsUnicodeText = QByteArrayView(head, count) == kUtf16ByteOrderMark;
    return true;
}

bool CStdioFileEx::Close()
{
    if (!m_file.isOpen())
        return true;
    // Flushed separately because QFile::close returns no result. m_bFailed is kept, so HasFailed
    // still answers after closing.
    const bool flushed = Flush();
    m_file.close();
    m_converter.reset();
    return flushed && !m_bFailed;
}

bool CStdioFileEx::Flush()
{
    if (!m_file.flush())
        m_bFailed = true;
    return !m_bFailed;
}

bool CStdioFileEx::IsOpen() const
{
    return m_file.isOpen();
}

void CStdioFileEx::SetCodePage(int codePage)
{
    m_nFileCodePage = codePage;
}

CCharsetConverter& CStdioFileEx::Converter()
{
    // The ANSI code page can change between two lines, so the name is
    // compared every time; the descriptors are reopened only when it differs.
    const QByteArray charset = CharsetOfCodePage(m_nFileCodePage);
    if (!m_converter || m_converter->Charset() != charset)
        m_converter = std::make_unique<CCharsetConverter>(charset);
    return *m_converter;
}

bool CStdioFileEx::ReadString(QString& line)
{
    if (!m_file.isOpen() || m_bFailed)
        return false;
    const bool read = m_bIsUnicodeText ? ReadUtf16Line(line) : ReadByteLine(line);
    // The line readers return false both at the end of the file and on an error; the device's
    // error state tells the two apart.
    if (m_file.error() != QFileDevice::NoError)
        m_bFailed = true;
    return read && !m_bFailed;
}

bool CStdioFileEx::ReadUtf16Line(QString& line)
{
    if (m_file.pos() == 0 && m_file.read(kUtf16ByteOrderMark.size()) != kUtf16ByteOrderMark)
        return false;
    QByteArray bytes;
    bool lineEnded = false;
    while (!lineEnded) {
        // Peeking leaves the position alone, so only the units up to and including the line feed
        // are consumed. For "ab\n" take ends at 3 and 6 bytes are read, whatever follows in the
        // block.
        const QByteArray block = m_file.peek(kUtf16Block);
        const qsizetype units = block.size() / 2;
        if (units == 0) {
            m_file.read(block.size()); // a lone trailing byte is no character
            break;
        }
        qsizetype take = 0;
        while (take < units && !lineEnded)
            lineEnded = qFromLittleEndian<char16_t>(block.constData() + 2 * take++) == u'\n';
        bytes += m_file.read(take * 2);
    }
    // A blank line still holds its line feed here, so only the end of the file gives false.
    if (bytes.isEmpty())
        return false;
    line = FromUtf16LeBytes(bytes);
    RemoveLineEnd(line);
    return true;
}

bool CStdioFileEx::ReadByteLine(QString& line)
{
    char buffer[kMaxBytePiece + 1];
    const qint64 count = m_file.readLine(buffer, sizeof buffer);
    if (count <= 0)
        return false;
    CCharsetConverter& converter = Converter();
    // The bytes are already consumed, so a loop over the lines still reaches the end of the file.
    if (!converter.IsValid())
        return true;
    // A piece cut by the length limit may end inside a multi-byte character;
    // those bytes are left in the file to start the next piece whole.
    const bool cutShort = count == kMaxBytePiece && buffer[count - 1] != '\n' && !m_file.atEnd();
    qsizetype tail = 0;
    line = converter.Decode(QByteArrayView(buffer, count), cutShort ? &tail : nullptr);
    // With 4095 bytes read and a tail of 2, the next piece starts 2 bytes back. A tail as long as
    // the piece is not put back, or the same bytes would be read forever.
    if (tail > 0 && tail < count && !m_file.seek(m_file.pos() - tail))
        m_bFailed = true;
    RemoveLineEnd(line);
    return true;
}

bool CStdioFileEx::WriteString(const QString& text)
{
    if (!m_file.isOpen() || m_bFailed)
        return false;
    if (m_nFlags & modeWriteUtf16) {
        // Writing "A" to an empty file gives FF FE 41 00; after SeekToEnd on a file with content
        // no second mark is added.
        const QByteArray mark = m_file.pos() == 0 ? kUtf16ByteOrderMark : QByteArray();
        return WriteBytes(mark + ToUtf16LeBytes(text));
    }
    CCharsetConverter& converter = Converter();
    if (!converter.IsValid())
        return false;
    const bool utf8 = CCharsetConverter::IsUtf8Name(converter.Charset());
    return WriteBytes(converter.Encode(text, utf8 ? QByteArrayView("\xEF\xBF\xBD") : QByteArrayView("#")));
}

bool CStdioFileEx::WriteBytes(const QByteArray& bytes)
{
    // QFile buffers, so a full disk may show only in Flush or Close.
    if (m_file.write(bytes) != bytes.size())
        m_bFailed = true;
    return !m_bFailed;
}

qint64 CStdioFileEx::GetPosition() const
{
    return m_file.pos();
}

qint64 CStdioFileEx::GetLength() const
{
    return m_file.size();
}

bool CStdioFileEx::SeekToEnd()
{
    return m_file.isOpen() && m_file.seek(m_file.size());
}
