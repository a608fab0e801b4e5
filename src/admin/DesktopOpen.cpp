/*
 * Finds the manual on disk, turns it and an optional section into a file URL, and passes URLs to
 * the desktop's opener, reporting failures in a warning box.
 */
#include "admin/DesktopOpen.h"

#include "admin/UserPrompts.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {
QString ManualPath()
{
    const QDir programDir(QCoreApplication::applicationDirPath());
    const QStringList candidates = {
        programDir.filePath(u"manual/index.html"_s),
        programDir.filePath(u"../share/doc/tarvex/manual/index.html"_s)};
    // The first existing candidate wins, so a manual beside the program hides an installed one. A
    // program in /usr/bin finds the second as /usr/share/doc/tarvex/manual/index.html once
    // cleanPath has resolved the "..".
    for (const QString& path : candidates) {
        if (QFileInfo::exists(path))
            return QDir::cleanPath(path);
    }
    return candidates.front();
}
} // namespace

QUrl ManualUrl(const QString& section)
{
    QUrl url = QUrl::fromLocalFile(ManualPath());
    if (!section.isEmpty())
        url.setFragment(section);
    return url;
}

QUrl SupportUrl()
{
    return ManualUrl(u"support"_s);
}

bool OpenWithDesktop(QWidget* pParent, const QUrl& url, const QString& caption)
{
    const QString shown = url.isLocalFile() ? url.toLocalFile() : url.toString();
    QString problem;
    // toLocalFile leaves the fragment out, so a section name does not disturb the file check.
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))
        problem = u"找不到'%1'！"_s.arg(shown);
    else if (!QDesktopServices::openUrl(url))
        problem = u"無法正常執行%1！"_s.arg(shown);
    if (problem.isEmpty())
        return true;
    CUserPrompts::ShowWarning(pParent, caption, problem);
    return false;
}
