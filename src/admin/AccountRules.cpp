/*
 * Checks folder paths and account names and builds the texts shown for them, keeping no state
 * between calls. IsExistingFolder looks at the disk, whereas StoredFolderPath works on the text
 * alone and does not make a relative path absolute, so a path has to pass the first before the
 * second gives a storable result.
 */
#include "admin/AccountRules.h"

#include "accounts/Directory.h"
#include "accounts/UserManager.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

QString AccountCaption()
{
    return u"Quillon Tarvex"_s;
}

bool IsExistingFolder(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isAbsolute() && info.isDir();
}

QString StoredFolderPath(const QString& path)
{
    return QDir::cleanPath(path);
}

QString MissingFolderText(const QString& path)
{
    return u"找不到資料夾「%1」。\n請輸入或選取一個已經存在的資料夾 (完整路徑)。"_s.arg(path);
}

QString NameProblem(const QString& name)
{
    if (name.isEmpty())
        return u"請輸入帳號名稱"_s;
    if (!CUserManager::IsValidUserName(name))
        return u"帳號名稱的前後不可有空白，也不可含有控制字元。"_s;
    return {};
}

// "/srv/My Files/" gives "MyFiles": cleaning drops the trailing slash, which would otherwise make
// the last component empty. The root "/" gives an empty alias.
QString ProposedAlias(const QString& path)
{
    return QDir::cleanPath(path).section(u'/', -1).remove(u' ');
}

QString PermissionText(const CDirectory& folder)
{
    const std::pair<bool, QString> pieces[] = {{folder.m_bAllowDownload, u"下載/"_s},
                                               {folder.m_bAllowUpload, u"上傳/"_s},
                                               {folder.m_bAllowRename, u"重新命名/"_s},
                                               {folder.m_bAllowDelete, u"刪除/"_s},
                                               {folder.m_bAllowCreateDirectory, u"新增資料夾/"_s},
                                               {folder.m_bAllowList, u"瀏覽"_s}};
    QString text;
    for (const auto& [bGranted, piece] : pieces) {
        if (bGranted)
            text += piece;
    }
    // Only the last piece has no slash of its own, so without the browse right a text such as
    // "下載/上傳/" loses its final slash here. With no rights the text is empty.
    while (text.endsWith(u'/'))
        text.chop(1);
    return text;
}
