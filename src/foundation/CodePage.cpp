#include "foundation/CodePage.h"

#include "foundation/CharsetConverter.h"

#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QtEndian>

#include <atomic>
#include <langinfo.h>
#include <locale.h>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The character set of the environment's locale, read without touching the
// process's current locale. The C and POSIX locales report ASCII; UTF-8 is
// its superset and what such systems mean in practice.
QByteArray LocaleCharset()
{
    const locale_t locale = newlocale(LC_CTYPE_MASK, "", locale_t(nullptr));
    if (!locale)
        return QByteArrayLiteral("UTF-8");
    QByteArray charset(nl_langinfo_l(CODESET, locale));
    freelocale(locale);
    if (charset.isEmpty() || charset == "ANSI_X3.4-1968")
        return QByteArrayLiteral("UTF-8");
    return charset;
}

// The process-wide ANSI code page. Changes are rare (the main thread applies
// the settings) while conversions run on every thread for every command line,
// so readers do not take the lock on every call: each thread keeps its own
// iconv descriptors (they carry state and cannot be shared) together with the
// generation they were made for, and only when the generation has moved on
// does it take the lock to read the new name.
struct AnsiCodePageState
{
    QMutex mutex;
    QByteArray charset = LocaleCharset();     // guarded by mutex
    std::atomic<quint64> generation{1};       // written under mutex, read anywhere
};

AnsiCodePageState& State()
{
    static AnsiCodePageState state;
    return state;
}

// Owned by its thread alone.
struct ThreadAnsiCodec
{
    quint64 generation = 0;
    bool isUtf8 = false;
    bool isAsciiCompatible = false;
    std::unique_ptr<CCharsetConverter> converter; // null when isUtf8
};

thread_local ThreadAnsiCodec t_ansiCodec;

// Whether printable ASCII and CR LF come out as their own values: not in
// UTF-16 or EBCDIC, for instance.
bool EncodesAsciiAsItself(CCharsetConverter& converter)
{
    QByteArray ascii;
    for (char ch = ' '; ch <= '~'; ++ch)
        ascii += ch;
    ascii += "\r\n";
    return converter.Encode(QString::fromLatin1(ascii), "?") == ascii;
}

ThreadAnsiCodec& CurrentAnsiCodec()
{
    AnsiCodePageState& state = State();
    if (t_ansiCodec.generation == state.generation.load(std::memory_order_acquire))
        return t_ansiCodec;
    QByteArray charset;
    {
        QMutexLocker lock(&state.mutex);
        charset = state.charset;
        t_ansiCodec.generation = state.generation.load(std::memory_order_relaxed);
    }
    t_ansiCodec.isUtf8 = CCharsetConverter::IsUtf8Name(charset);
    t_ansiCodec.converter.reset(t_ansiCodec.isUtf8 ? nullptr : new CCharsetConverter(charset));
    t_ansiCodec.isAsciiCompatible = t_ansiCodec.isUtf8 || EncodesAsciiAsItself(*t_ansiCodec.converter);
    return t_ansiCodec;
}

// iconv ignores characters outside its names' alphabet, and an empty
// name means the locale's character set, so "??" would be accepted as
// some character set; only plain names are let through.
bool IsPlainCharsetName(const QString& name)
{
    static const QRegularExpression plain(u"^[A-Za-z0-9][A-Za-z0-9._:-]*$"_s);
    return plain.match(name).hasMatch();
}

QStringView UpToNul(QStringView text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.first(nul);
}

QByteArrayView UpToNul(QByteArrayView bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.first(nul);
}

} // namespace

bool SetAnsiCodePage(const QString& iconvName)
{
    const QString trimmed = iconvName.trimmed();
    if (!trimmed.isEmpty() && !IsPlainCharsetName(trimmed))
        return false;
    const QByteArray charset = trimmed.isEmpty() ? LocaleCharset() : trimmed.toLatin1();
    if (!CCharsetConverter::IsUtf8Name(charset) && !CCharsetConverter(charset).IsValid())
        return false;
    AnsiCodePageState& state = State();
    QMutexLocker lock(&state.mutex);
    state.charset = charset;
    state.generation.fetch_add(1, std::memory_order_release);
    return true;
}

QString AnsiCodePage()
{
    AnsiCodePageState& state = State();
    QMutexLocker lock(&state.mutex);
    return QString::fromLatin1(state.charset);
}

bool IsAnsiCodePageUtf8()
{
    return CurrentAnsiCodec().isUtf8;
}

bool IsAnsiCodePageAsciiCompatible()
{
    return CurrentAnsiCodec().isAsciiCompatible;
}

QByteArray ToAnsiString(QStringView text)
{
    ThreadAnsiCodec& codec = CurrentAnsiCodec();
    if (codec.isUtf8)
        return ToUtf8String(text);
    return codec.converter->Encode(UpToNul(text), "?");
}

QString FromAnsiString(QByteArrayView bytes)
{
    ThreadAnsiCodec& codec = CurrentAnsiCodec();
    if (codec.isUtf8)
        return FromUtf8String(bytes);
    return codec.converter->Decode(UpToNul(bytes));
}

QByteArray ToUtf8String(QStringView text)
{
    return UpToNul(text).toUtf8();
}

QString FromUtf8String(QByteArrayView bytes)
{
    return QString::fromUtf8(UpToNul(bytes));
}

QByteArray ToUtf16LeBytes(QStringView text)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data());
    return bytes;
}

QString FromUtf16LeBytes(QByteArrayView bytes)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    qFromLittleEndian<char16_t>(bytes.data(), text.size(), text.data());
    return text;
}
