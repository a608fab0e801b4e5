/*
 * Translates between right words and the bool members of CDirectory through one table,
 * kHomeRights. Parsing, granting and reading back all rely on it, so a new row reaches them
 * together, and its order is the order of the word lists returned.
 */
#include "app/HomeRights.h"

#include "accounts/Directory.h"

using namespace Qt::StringLiterals;

namespace {

struct HomeRight
{
    QStringView word;
    // A pointer to member: `home.*right.pRight` is that flag in whichever folder is given.
    bool CDirectory::*pRight;
};

constexpr HomeRight kHomeRights[] = {
    {u"list", &CDirectory::m_bAllowList},
    {u"download", &CDirectory::m_bAllowDownload},
    {u"upload", &CDirectory::m_bAllowUpload},
    {u"rename", &CDirectory::m_bAllowRename},
    {u"delete", &CDirectory::m_bAllowDelete},
    {u"mkdir", &CDirectory::m_bAllowCreateDirectory},
};

} // namespace

QStringList HomeRightWords()
{
    QStringList words;
    for (const HomeRight& right : kHomeRights)
        words.append(right.word.toString());
    return words;
}

std::optional<QStringList> ParseHomeRights(const QString& text, QString& strError)
{
    if (text.compare(u"all"_s, Qt::CaseInsensitive) == 0)
        return HomeRightWords();
    QStringList given;
    for (const QString& word : text.split(u','))
        given.append(word.trimmed().toLower());
    for (const QString& word : given) {
        // "list," is refused because split leaves an empty last word, and "all,list" because "all"
        // counts only alone.
        if (!HomeRightWords().contains(word)) {
            strError = u"--rights takes \"all\" or words from %1 separated by commas, not \"%2\""_s
                           .arg(HomeRightWords().join(u", "_s), word);
            return std::nullopt;
        }
    }
    // Filtering the full list puts the words in table order and drops duplicates:
    // "upload,list,LIST" gives list, upload.
    QStringList words = HomeRightWords();
    words.removeIf([&](const QString& word) { return !given.contains(word); });
    return words;
}

void GrantHomeRights(CDirectory& home, const QStringList& words)
{
    // Assigns each flag in the table, so a right that is not named is taken away.
    for (const HomeRight& right : kHomeRights)
        home.*right.pRight = words.contains(right.word);
}

QStringList HomeRightsOf(const CDirectory& home)
{
    QStringList words;
    for (const HomeRight& right : kHomeRights) {
        if (home.*right.pRight)
            words.append(right.word.toString());
    }
    return words;
}
