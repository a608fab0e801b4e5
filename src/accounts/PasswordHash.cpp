#include "accounts/PasswordHash.h"

#include <QByteArray>

#include <crypt.h>
#include <cstring>
#include <sys/mman.h>

namespace {

// yescrypt at cost 2 takes a few milliseconds per check: guessing from a
// stolen users.xml is expensive while a login stays cheap.
constexpr char HASH_PREFIX[] = "$y$";
constexpr unsigned long HASH_COST = 2;

// crypt_rn on a work area of its own, so that connection threads can hash at
// the same time. The area holds a copy of the password and is wiped before
// it goes. It is mapped for the call and unmapped after it (fresh mappings
// are zeroed, as libxcrypt requires before first use): taken from the heap,
// each login's 32 KiB was freed into the middle of its thread's sessions and
// filled by their small objects, so that every logged-in session kept about
// that much more memory for as long as the server ran.
QByteArray Crypt(const QByteArray& phrase, const char* setting)
{
    void* pArea = mmap(nullptr, sizeof(crypt_data), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pArea == MAP_FAILED)
        return {};
    auto* pData = static_cast<crypt_data*>(pArea);
    const char* result = crypt_rn(phrase.constData(), setting, pData, sizeof(crypt_data));
    QByteArray hash = result ? QByteArray(result) : QByteArray();
    explicit_bzero(pData, sizeof(crypt_data));
    munmap(pArea, sizeof(crypt_data));
    return hash;
}

// Takes the same time for every pair of equal length, so a wrong guess does
// not reveal how much of it matched. The length of a hash is no secret.
bool ConstantTimeEquals(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

const QString& StandInHash()
{
    static const QString hash = HashPassword(QStringLiteral("stands for no account"));
    return hash;
}

} // namespace

QString HashPassword(const QString& password)
{
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn(HASH_PREFIX, HASH_COST, nullptr, 0, setting, sizeof setting))
        return QString::fromUtf16(LOCKED_PASSWORD_HASH);
    const QByteArray hash = Crypt(password.toUtf8(), setting);
    return hash.isEmpty() ? QString::fromUtf16(LOCKED_PASSWORD_HASH) : QString::fromLatin1(hash);
}

bool VerifyPassword(const QString& password, const QString& hash)
{
    // Only "$" settings reach crypt: a setting of two plain characters would
    // select the old DES method instead of failing.
    const QByteArray stored = hash.toUtf8();
    if (!stored.startsWith('$')) {
        SpendPasswordCheck(password);
        return false;
    }
    const QByteArray computed = Crypt(password.toUtf8(), stored.constData());
    return !computed.isEmpty() && ConstantTimeEquals(computed, stored);
}

void SpendPasswordCheck(const QString& password)
{
    // Without randomness for a salt the stand-in is the locked marker, and
    // there is nothing to spend the time on.
    if (StandInHash().startsWith(u'$'))
        VerifyPassword(password, StandInHash());
}

bool IsPasswordHash(const QString& text)
{
    return text.startsWith(u'$') || text == QStringView(LOCKED_PASSWORD_HASH);
}
