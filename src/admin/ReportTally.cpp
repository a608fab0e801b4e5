/*
 * Turns the transfer records of an XML document into the rows of a statistics view. Each child of
 * the root is classed as a download, an upload or something else, and the category decides which
 * kinds it takes. Taken records become a row each, or are added to an earlier row when the
 * category has a key. The columns and texts for showing the rows are chosen by the same category
 * and field values.
 */
#include "admin/ReportTally.h"

#include "foundation/XmlDocument.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {
enum class RecordKind
{
    Other,
    Download,
    Upload
};

// Element names match in any letter case; an element with another name counts as Other and reaches
// no category.
RecordKind KindOf(const CXmlElement& element)
{
    if (element.m_strName.compare(u"DOWNLOADRECORD"_s, Qt::CaseInsensitive) == 0)
        return RecordKind::Download;
    if (element.m_strName.compare(u"UPLOADRECORD"_s, Qt::CaseInsensitive) == 0)
        return RecordKind::Upload;
    return RecordKind::Other;
}

bool CategoryTakes(int nCategory, RecordKind kind)
{
    switch (nCategory) {
    case ReportCategory::DownloadsPerFile:
    case ReportCategory::Downloads:
        return kind == RecordKind::Download;
    case ReportCategory::Uploads:
        return kind == RecordKind::Upload;
    case ReportCategory::TransfersPerAddress:
        return kind != RecordKind::Other;
    default:
        return false;
    }
}

// Null for the categories that list every record.
const QString* TallyKey(int nCategory, const ReportRow& row)
{
    // The pointer leads into the given row, so it is valid only until that row is moved or
    // destroyed.
    if (nCategory == ReportCategory::DownloadsPerFile)
        return &row.strFileName;
    if (nCategory == ReportCategory::TransfersPerAddress)
        return &row.strAddress;
    return nullptr;
}
} // namespace

QString ReportRow::Text(ReportField field) const
{
    switch (field) {
    case ReportField::FileName:
        return strFileName;
    case ReportField::Address:
        return strAddress;
    case ReportField::User:
        return strUser;
    case ReportField::Downloads:
        return QString::number(nDownloads);
    case ReportField::Uploads:
        return QString::number(nUploads);
    }
    // Reached only by a value outside the enumeration.
    return {};
}

// The position of a name is its category number, with the prompt to choose standing at 0 for None.
QStringList ReportCategoryNames()
{
    return {u"請選擇統計類型"_s, u"檔案下載次數統計"_s, u"使用者下載檔案記錄"_s,
            u"使用者上傳檔案紀錄"_s, u"使用者上傳下載數統計"_s};
}

std::vector<ReportColumn> ReportColumns(int nCategory)
{
    using enum ReportField;
    switch (nCategory) {
    case ReportCategory::DownloadsPerFile:
        return {{u"檔案名稱"_s, FileName}, {u"下載次數"_s, Downloads}};
    case ReportCategory::Downloads:
    case ReportCategory::Uploads:
        return {{u"IP 位址"_s, Address}, {u"登入帳號"_s, User}, {u"檔案名稱"_s, FileName}};
    case ReportCategory::TransfersPerAddress:
        return {{u"IP 位址"_s, Address},
                {u"登入帳號"_s, User},
                {u"下載檔案數"_s, Downloads},
                {u"上傳檔案數"_s, Uploads}};
    default:
        return {};
    }
}

// None and unknown categories take no record, so they give an empty result.
std::vector<ReportRow> TallyReports(CXmlDocument& document, int nCategory)
{
    std::vector<ReportRow> rows;
    // Holds positions rather than pointers, because rows may move its elements when it grows.
    QHash<QString, size_t> rowOfKey;
    for (const auto& pChild : document.m_RootElement.m_ChildElements) {
        const RecordKind kind = KindOf(*pChild);
        if (!CategoryTakes(nCategory, kind))
            continue;
        // The values follow the field order of ReportRow: file, user, address. The two comparisons
        // become the counts, 1 for the record's own kind and 0 for the other.
        ReportRow row{document.GetElementValue(pChild.get(), u"FILENAME"_s),
                      document.GetElementValue(pChild.get(), u"USER"_s),
                      document.GetElementValue(pChild.get(), u"IPADDRESS"_s),
                      kind == RecordKind::Download, kind == RecordKind::Upload};
        const QString* pKey = TallyKey(nCategory, row);
        if (pKey) {
            const auto known = rowOfKey.constFind(*pKey);
            if (known != rowOfKey.cend()) {
                // Only the counts grow; the other fields stay those of the first record with this
                // key. Three downloads of a.txt end as one row with 3 downloads. Keys compare
                // exactly, so A.txt gets a row of its own.
                rows[*known].nDownloads += row.nDownloads;
                rows[*known].nUploads += row.nUploads;
                continue;
            }
            // rows.size() is the position the row takes below. The key is copied here, before the
            // move empties the row it points into.
            rowOfKey.insert(*pKey, rows.size());
        }
        rows.push_back(std::move(row));
    }
    return rows;
}
