#include "foundation/CharsetConverter.h"

#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// QString holds UTF-16 in the machine's byte order.
constexpr const char* kUtf16Name = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? "UTF-16LE" : "UTF-16BE";
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
constexpr char16_t kReplacementCharacter = 0xFFFD;

// Runs iconv over the whole input (or, with a null `in`, writes the bytes
// that end a shift state), growing `out` as needed. Returns 0 when
// everything was converted, else the errno that stopped iconv with `in` at
// the offending byte.
int RunIconv(iconv_t cd, const char*& in, size_t& inLeft, QByteArray& out, qsizetype& written)
{
    for (;;) {
        if (out.size() - written < 32)
            out.resize(out.size() * 2 + 64);
        char* outPtr = out.data() + written;
        size_t outLeft = size_t(out.size() - written);
        char* inPtr = const_cast<char*>(in);
        const size_t result = in ? iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft)
                                 : iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        const int error = errno;
        if (in)
            in = inPtr;
        written = outPtr - out.data();
        if (result != size_t(-1))
            return 0;
        if (error != E2BIG)
            return error;
        out.resize(out.size() * 2);
    }
}

void AppendBytes(QByteArray& out, qsizetype& written, const void* bytes, qsizetype size)
{
    out.resize(std::max(out.size(), written + size));
    memcpy(out.data() + written, bytes, size_t(size));
    written += size;
}

} // namespace

CCharsetConverter::CCharsetConverter(const QByteArray& charset)
    : m_charset(charset)
    , m_toCharset(iconv_open(charset.constData(), kUtf16Name))
    , m_fromCharset(iconv_open(kUtf16Name, charset.constData()))
{
}

CCharsetConverter::~CCharsetConverter()
{
    if (m_toCharset != kNoConverter)
        iconv_close(m_toCharset);
    if (m_fromCharset != kNoConverter)
        iconv_close(m_fromCharset);
}

bool CCharsetConverter::IsValid() const
{
    return m_toCharset != kNoConverter && m_fromCharset != kNoConverter;
}

bool CCharsetConverter::IsUtf8Name(const QByteArray& charset)
{
    QByteArray name = charset.toUpper();
    name.replace('-', "").replace('_', "");
    return name == "UTF8";
}

QByteArray CCharsetConverter::Encode(QStringView text, QByteArrayView replacement)
{
    QByteArray out;
    if (!IsValid())
        return out;
    iconv(m_toCharset, nullptr, nullptr, nullptr, nullptr); // forget any earlier shift state
    const char* in = reinterpret_cast<const char*>(text.utf16());
    size_t inLeft = size_t(text.size()) * 2;
    qsizetype written = 0;
    while (inLeft > 0 && RunIconv(m_toCharset, in, inLeft, out, written) != 0) {
        // The character at `in` has no mapping (or is an unpaired surrogate):
        // skip its one or two code units.
        const qsizetype unit = text.size() - qsizetype(inLeft / 2);
        const bool pair = unit + 1 < text.size() && text[unit].isHighSurrogate()
            && text[unit + 1].isLowSurrogate();
        const size_t skip = pair ? 4 : 2;
        in += skip;
        inLeft -= skip;
        AppendBytes(out, written, replacement.data(), replacement.size());
    }
    const char* none = nullptr;
    size_t noneLeft = 0;
    RunIconv(m_toCharset, none, noneLeft, out, written);
    out.truncate(written);
    return out;
}

QString CCharsetConverter::Decode(QByteArrayView bytes, qsizetype* incompleteTail)
{
    if (incompleteTail)
        *incompleteTail = 0;
    if (!IsValid())
        return {};
    iconv(m_fromCharset, nullptr, nullptr, nullptr, nullptr);
    QByteArray out;
    qsizetype written = 0;
    const char* in = bytes.data();
    size_t inLeft = size_t(bytes.size());
    while (inLeft > 0) {
        const int error = RunIconv(m_fromCharset, in, inLeft, out, written);
        if (error == 0)
            break;
        if (error == EINVAL && incompleteTail) { // a character cut off at the end
            *incompleteTail = qsizetype(inLeft);
            break;
        }
        AppendBytes(out, written, &kReplacementCharacter, sizeof kReplacementCharacter);
        ++in;
        --inLeft;
    }
    return QString(reinterpret_cast<const QChar*>(out.constData()), written / 2);
}
