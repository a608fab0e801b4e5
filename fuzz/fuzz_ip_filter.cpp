// The IP filter: entries as an administrator may type them (or iplist.xml
// may hold them) matched against client addresses. Well-formed entries are
// checked against plain numeric comparison, and the list survives a save and
// a load of its file.

#include "FuzzSupport.h"

#include "accounts/IpFilterEntry.h"
#include "accounts/SecurityManager.h"
#include "foundation/AppDirectory.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// "a.b.c.d" of plain decimal numbers up to 255, as one number.
std::optional<quint32> StrictAddress(const QString& text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    quint32 value = 0;
    for (const QString& part : parts) {
        bool bNumber = false;
        const uint number = part.toUInt(&bNumber);
        if (!bNumber || number > 255 || part.isEmpty() || part.size() > 3
            || !std::all_of(part.cbegin(), part.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
            return std::nullopt;
        value = value << 8 | number;
    }
    return value;
}

// What a well-formed entry must answer; nothing for entries whose answer is
// only defined by the text comparison.
std::optional<bool> ExpectedMatch(const QString& entry, const QString& address)
{
    const std::optional<quint32> client = StrictAddress(address);
    if (!client)
        return std::nullopt;
    const qsizetype separator = entry.indexOf(QRegularExpression(u"[|,;\\- ]"_s));
    const QString low = separator < 0 ? entry : entry.left(separator);
    const QString high = separator < 0 ? entry : entry.mid(separator + 1);
    if (low.contains(u'*')) {
        const QStringList wanted = low.split(u'.');
        const QStringList given = address.split(u'.');
        if (wanted.size() < 4)
            return false;
        for (int i = 0; i < 4; ++i) {
            if (wanted[i] != u"*"_s && wanted[i] != given[i])
                return false;
        }
        return true;
    }
    const std::optional<quint32> first = StrictAddress(low);
    const std::optional<quint32> last = StrictAddress(high);
    if (!first || !last)
        return std::nullopt;
    return *first <= *client && *client <= *last;
}

// An entry the store takes comes back from the file as written, unless it
// holds a character XML forbids (written as U+FFFD).
bool SurvivesFile(const QString& entry)
{
    return !entry.contains(QChar(0xFFFE)) && !entry.contains(QChar(0xFFFF));
}

void CheckFileRoundTrip(const QStringList& entries, const QString& address, bool bListed)
{
    static const bool bFolderSet = [] {
        SetAppDirectoryOverride(QFileInfo(ScratchFilePath(u"iplist.xml"_s)).path());
        return true;
    }();
    (void)bFolderSet;
    // A new list is taken only when every entry reads back as written.
    const bool bValid = std::all_of(entries.cbegin(), entries.cend(), IsValidIPEntry);
    CSecurityManager writer;
    FUZZ_CHECK(writer.UpdateIPList(entries) == bValid, entries.join(u'\n'));
    if (!bValid)
        return;
    CSecurityManager reader;
    FUZZ_CHECK(reader.LoadFromFile(), CSecurityManager::FilePath());
    const QStringList read = reader.GetIPList();
    FUZZ_CHECK(read.size() == entries.size(), entries.join(u'\n'));
    if (std::all_of(entries.cbegin(), entries.cend(), SurvivesFile)) {
        FUZZ_CHECK(read == entries, entries.join(u'\n') + u"\n-> "_s + read.join(u'\n'));
        FUZZ_CHECK(reader.IsIPInList(address) == bListed, address);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList entries = text.split(u'\n');
    const QString address = entries.takeFirst();

    bool bListed = false;
    for (const QString& entry : std::as_const(entries)) {
        (void)IsIPRangeEntry(entry);
        const bool bMatch = IsIPEntryMatch(entry, address);
        bListed = bListed || bMatch;
        if (const std::optional<bool> expected = ExpectedMatch(entry, address))
            FUZZ_CHECK(bMatch == *expected, entry + u" ? "_s + address);
    }
    CheckFileRoundTrip(entries, address, bListed);
    return 0;
}
