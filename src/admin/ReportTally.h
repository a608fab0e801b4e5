#pragma once

#include <QString>
#include <vector>

class CXmlDocument;

// The views of the transfer records (reports.xml) that the statistics page
// offers: each category has its columns, and each row of it one record or
// the tally of the records that share a key.
namespace ReportCategory {
inline constexpr int None = 0;
inline constexpr int DownloadsPerFile = 1;
inline constexpr int Downloads = 2;
inline constexpr int Uploads = 3;
inline constexpr int TransfersPerAddress = 4;
inline constexpr int Count = 5;
} // namespace ReportCategory

enum class ReportField
{
    FileName,
    Address,
    User,
    Downloads,
    Uploads
};

struct ReportColumn
{
    QString strHeading;
    ReportField field;
};

struct ReportRow
{
    QString strFileName;
    QString strUser;
    QString strAddress;
    int nDownloads = 0;
    int nUploads = 0;

    // The text shown for `field`; counts as decimal numbers.
    QString Text(ReportField field) const;
};

// The names shown in the category list, in the order of the categories.
QStringList ReportCategoryNames();
// The columns of a category other than None.
std::vector<ReportColumn> ReportColumns(int nCategory);
// The rows of a category, from the records under the document's root in
// file order; tallied categories keep the order in which keys first appear.
std::vector<ReportRow> TallyReports(CXmlDocument& document, int nCategory);
