/*
 * Puts a page's text on the clipboard or writes it to a file the operator picks.
 */
#include "admin/TextExport.h"

#include "admin/UserPrompts.h"
#include "foundation/CodePage.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QWidget>

using namespace Qt::StringLiterals;

void CopyToClipboard(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

void ExportToFile(QWidget* pParent, const TextExport& what, const QString& text)
{
    const QString path = CUserPrompts::AskSaveFileName(pParent, u"選擇匯出檔案"_s,
                                                       what.strInitialName, what.strFilter);
    if (path.isEmpty())
        return;
    QFile file(path);
    // The length 2 is given explicitly to take exactly the two mark bytes; "A" becomes FF FE 41
    // 00.
    const QByteArray bytes = QByteArray("\xFF\xFE", 2) + ToUtf16LeBytes(text);
    // A failed open and a short write give the same warning.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        CUserPrompts::ShowWarning(pParent, pParent->window()->windowTitle(), what.strOpenFailed);
}
