#include "foundation/AppSettings.h"

#include "foundation/AtomicFile.h"
#include "foundation/IniFile.h"
#include "foundation/SettingsKeys.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Serialises every read-modify-write of a settings file in this process, so
// that threads writing different keys at once cannot lose each other's
// change. Reads take no lock: a write replaces the whole file by renaming, so
// a reader sees the old file or the new one, complete.
QMutex g_writeLock;

// The file's bytes; empty when it does not exist, nothing when it exists but
// cannot be read (a write must then not replace it).
std::optional<QByteArray> ReadFileBytes(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        return file.readAll();
    if (!file.exists())
        return QByteArray();
    return std::nullopt;
}

// The slash makes the section a QSettings group: section "A" and key "B" become "A/B".
QString ProfileStoreName(const QString& section, const QString& key)
{
    return section + u'/' + key;
}

std::optional<QString> ReadProfileStore(const QString& section, const QString& key)
{
    const QSettings store;
    const QString name = ProfileStoreName(section, key);
    // Asked separately so that a stored empty text is told apart from a missing key, which must
    // give the default.
    if (!store.contains(name))
        return std::nullopt;
    return store.value(name).toString();
}

bool WriteProfileStore(const QString& section, const QString& key, const QString& text)
{
    QSettings store;
    store.setValue(ProfileStoreName(section, key), text);
    // setValue changes only memory; without the sync, status() could not yet report a failed save.
    store.sync();
    return store.status() == QSettings::NoError;
}

// Optional sign and decimal digits after leading blanks; reading stops at the
// first other character and saturates at the limits of 64 bits. Nothing for
// a text of blanks only; 0 when no digit follows.
std::optional<qint64> ParseLeadingInteger(QStringView text)
{
    // For example "  -12ab" gives -12, "abc" and a lone "-" give 0, and "   " gives nothing.
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const bool negative = text.front() == u'-';
    if (negative || text.front() == u'+')
        text = text.sliced(1);
    // The negative side reaches one further: 9223372036854775808 against 9223372036854775807.
    const quint64 cap = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
    quint64 magnitude = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            break;
        const quint64 digit = c.unicode() - u'0';
        // The test is made before multiplying, so the product cannot wrap. With magnitude
        // 922337203685477580 and the positive cap, digit 7 still fits and gives exactly the cap,
        // while digit 8 lowers the limit to 922337203685477579 and saturates. Once at the cap,
        // further digits leave it there.
        magnitude = magnitude > (cap - digit) / 10 ? cap : magnitude * 10 + digit;
    }
    // Negated while unsigned, because the magnitude of the lowest qint64 has no positive qint64
    // counterpart.
    return static_cast<qint64>(negative ? 0 - magnitude : magnitude);
}

const SettingsKey* RequireTableRow(QStringView section, QStringView key)
{
    const SettingsKey* row = FindSettingsKey(section, key);
    Q_ASSERT_X(row, "CAppSettings", "a key outside the key table needs a default at the call");
    return row;
}

// A blank default text, like a missing row, counts as 0.
qint64 TableDefaultNumber(QStringView section, QStringView key)
{
    const SettingsKey* row = RequireTableRow(section, key);
    Q_ASSERT_X(!row || row->type != SettingType::Text, "CAppSettings", "a text key read as a number");
    return row ? ParseLeadingInteger(DefaultText(*row)).value_or(0) : 0;
}

bool IsWritableName(QStringView name)
{
    // In an INI line "=" ends the key, "]" ends the section name and a line break ends both, so a
    // name holding one would not read back as itself.
    return !name.isEmpty() && !name.contains(u'=') && !name.contains(u']') && !name.contains(u'\n')
        && !name.contains(u'\r');
}

} // namespace

void CAppSettings::SetIniPath(const QString& strPath)
{
    m_strIniPath = strPath;
}

QString CAppSettings::GetIniPath() const
{
    return m_strIniPath;
}

// Names from the table are used in the table's spelling, so a new key or
// section is written as the table spells it and the case-sensitive profile
// store finds what was written under another case.
CAppSettings::Location CAppSettings::Locate(QStringView section, QStringView key) const
{
    const SettingsKey* row = FindSettingsKey(section, key);
    const bool bNoIniFile = m_strIniPath.isEmpty();
    // A key outside the table keeps the caller's spelling.
    if (!row)
        return {section.toString(), key.toString(), bNoIniFile};
    return {row->section.toString(), row->key.toString(), bNoIniFile || row->store == SettingStore::ProfileStore};
}

std::optional<QString> CAppSettings::ReadText(QStringView section, QStringView key) const
{
    const Location location = Locate(section, key);
    if (location.bProfileStore)
        return ReadProfileStore(location.section, location.key);
    // An unreadable file counts as an empty one here, so reads fall back to defaults; WriteLocked
    // treats the same failure as a reason to stop.
    const CIniFile ini(ReadFileBytes(m_strIniPath).value_or(QByteArray()));
    return ini.Value(location.section, location.key);
}

std::optional<qint64> CAppSettings::ReadNumber(QStringView section, QStringView key) const
{
    const std::optional<QString> text = ReadText(section, key);
    // A missing key and a blank value both yield nothing, which lets the callers' value_or supply
    // the default for either.
    return text ? ParseLeadingInteger(*text) : std::nullopt;
}

int CAppSettings::GetInt(QStringView section, QStringView key) const
{
    return GetInt(section, key, int(TableDefaultNumber(section, key)));
}

int CAppSettings::GetInt(QStringView section, QStringView key, int nDefault) const
{
    const qint64 nValue = ReadNumber(section, key).value_or(nDefault);
    // Clamped rather than cast, so a stored 3000000000 reads as 2147483647 instead of wrapping to
    // a negative number.
    return int(std::clamp<qint64>(nValue, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool CAppSettings::GetBool(QStringView section, QStringView key) const
{
    return GetInt(section, key) == 1;
}

bool CAppSettings::GetBool(QStringView section, QStringView key, bool bDefault) const
{
    // The default counts only for a missing or blank value: a stored "yes" parses as 0 and reads
    // as false even when bDefault is true.
    return GetInt(section, key, bDefault ? 1 : 0) == 1;
}

QString CAppSettings::GetString(QStringView section, QStringView key) const
{
    const SettingsKey* row = RequireTableRow(section, key);
    return GetString(section, key, row ? DefaultText(*row) : QString());
}

QString CAppSettings::GetString(QStringView section, QStringView key, const QString& strDefault) const
{
    QString text = ReadText(section, key).value_or(strDefault);
    if (text.size() > kMaxStringLength) {
        // A character outside the basic plane takes two QChars. If the last one kept is the first
        // half of such a pair, the cut moves back by one, to 8190, so no half character is
        // returned. Defaults pass through the same cut.
        const bool bSplitsPair = text[kMaxStringLength - 1].isHighSurrogate();
        text.truncate(bSplitsPair ? kMaxStringLength - 1 : kMaxStringLength);
    }
    return text;
}

qint64 CAppSettings::GetInt64(QStringView section, QStringView key) const
{
    return GetInt64(section, key, TableDefaultNumber(section, key));
}

qint64 CAppSettings::GetInt64(QStringView section, QStringView key, qint64 nDefault) const
{
    return ReadNumber(section, key).value_or(nDefault);
}

bool CAppSettings::WriteInt(QStringView section, QStringView key, int nValue)
{
    return WriteText(section, key, QString::number(nValue));
}

bool CAppSettings::WriteBool(QStringView section, QStringView key, bool bValue)
{
    return WriteText(section, key, bValue ? u"1"_s : u"0"_s);
}

bool CAppSettings::WriteString(QStringView section, QStringView key, const QString& strValue)
{
    return WriteText(section, key, strValue);
}

bool CAppSettings::WriteInt64(QStringView section, QStringView key, qint64 nValue)
{
    return WriteText(section, key, QString::number(nValue));
}

qint64 CAppSettings::MigrateLegacyTotal(QStringView section, QStringView legacyKey, QStringView key)
{
    // Held from reading the old total to clearing it, so no other writer in this process comes
    // between. The mutex is not recursive, which is why the step below calls WriteTextLocked and
    // not WriteText.
    const QMutexLocker locker(&g_writeLock);
    const int nLegacy = GetInt(section, legacyKey, 0);
    if (nLegacy != 0)
        WriteTextLocked(section, legacyKey, QString::number(0));
    // With 1500 under legacyKey and nothing under key, this returns 1500; a number already under
    // key wins over it. The result is not written to key here, so keeping it is up to the caller.
    return GetInt64(section, key, nLegacy);
}

bool CAppSettings::WriteText(QStringView section, QStringView key, const QString& text)
{
    const QMutexLocker locker(&g_writeLock);
    return WriteTextLocked(section, key, text);
}

bool CAppSettings::WriteNumbers(QStringView section, const QList<NamedNumber>& values)
{
    QList<SectionText> texts;
    for (const NamedNumber& value : values)
        texts.append({section, value.key, QString::number(value.nValue)});
    return WriteTexts(texts);
}

bool CAppSettings::WriteTexts(QStringView section, const QList<NamedText>& values)
{
    QList<SectionText> texts;
    for (const NamedText& value : values)
        texts.append({section, value.key, value.strValue});
    return WriteTexts(texts);
}

bool CAppSettings::WriteTexts(const QList<SectionText>& values)
{
    QList<std::pair<Location, QString>> changes;
    for (const SectionText& value : values) {
        Q_ASSERT_X(IsWritableName(value.section) && IsWritableName(value.key), "CAppSettings", "a name the file cannot hold");
        changes.append({Locate(value.section, value.key), value.strValue});
    }
    const QMutexLocker locker(&g_writeLock);
    return WriteLocked(changes);
}

bool CAppSettings::WriteTextLocked(QStringView section, QStringView key, const QString& text)
{
    Q_ASSERT_X(IsWritableName(section) && IsWritableName(key), "CAppSettings", "a name the file cannot hold");
    return WriteLocked({{Locate(section, key), text}});
}

// The caller must hold g_writeLock. Profile store changes are saved one by one as they are met;
// INI changes are gathered for a single replacement of the file.
bool CAppSettings::WriteLocked(const QList<std::pair<Location, QString>>& changes)
{
    bool bSaved = true;
    bool bIniChanges = false;
    for (const auto& [location, text] : changes) {
        if (location.bProfileStore)
            bSaved = WriteProfileStore(location.section, location.key, text) && bSaved;
        else
            bIniChanges = true;
    }
    if (!bIniChanges)
        return bSaved;
    const std::optional<QByteArray> oldBytes = ReadFileBytes(m_strIniPath);
    // Going on with empty contents would replace a file that exists but could not be read, losing
    // its other settings. Profile store changes made above stay in place.
    if (!oldBytes)
        return false;
    CIniFile ini(*oldBytes);
    for (const auto& [location, text] : changes) {
        if (!location.bProfileStore)
            ini.SetValue(location.section, location.key, text);
    }
    const QByteArray newBytes = ini.ToBytes();
    // The configuration pages write every key of a tab at each change; most
    // of those writes change nothing and need not touch the disk.
    if (newBytes == *oldBytes)
        return bSaved;
    // The save comes first in the expression, so a failed profile store write does not keep the
    // INI changes from the disk, yet still makes the result false.
    return SaveFileAtomically(m_strIniPath, newBytes, FileAccess::OwnerOnly) && bSaved;
}
