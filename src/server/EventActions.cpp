#include "server/EventActions.h"

#include "foundation/ThreadSignals.h"
#include "foundation/XmlDocument.h"
#include "server/FTPServer.h"
#include "server/SoundPlayer.h"

#include <QMutexLocker>
#include <QProcess>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

struct Placeholder
{
    QStringView name;
    int nValue; // index into the values of ReplacePlaceholders
};

// No name is the beginning of another, so the order of the rows does not affect which one matches.
constexpr Placeholder kPlaceholders[] = {
    {u"%USERNAME%", 0},
    {u"%IPADDRESS%", 1},
    {u"%FULLNAME%", 2},
    {u"%FILENAME%", 3},
};

// One pass from left to right: what a value brings in is never looked at
// again.
QString ReplacePlaceholders(QStringView argument, const std::array<QString, 4>& values)
{
    QString result;
    // End of the text already copied to the result; nAt runs ahead of it in search of the next
    // placeholder.
    qsizetype nDone = 0;
    for (qsizetype nAt = argument.indexOf(u'%'); nAt >= 0; nAt = argument.indexOf(u'%', nAt)) {
        const auto* pMatch = std::find_if(std::begin(kPlaceholders), std::end(kPlaceholders),
                                          [&](const Placeholder& p) { return argument.sliced(nAt).startsWith(p.name); });
        if (pMatch == std::end(kPlaceholders)) {
            // A "%" that starts no placeholder stays as text, and the search resumes one character
            // later. In "%%USERNAME%" the first sign is kept and the match is found at 1.
            ++nAt;
            continue;
        }
        result += argument.sliced(nDone, nAt - nDone);
        result += values[pMatch->nValue];
        nAt += pMatch->name.size();
        nDone = nAt;
    }
    result += argument.sliced(nDone);
    return result;
}

} // namespace

CEventActions::CEventActions()
    : m_StartLimits(SLOT_COUNT, CTokenBucket(ProgramBurst, ProgramsPerSecond))
{
    // MayStartProgram reads elapsed() from this clock, which is meaningful only once it has been
    // started.
    m_Clock.start();
}

bool CEventActions::Reload(const QString& strPath)
{
    // Parsed before the lock is taken, so events firing meanwhile do not wait for the file.
    CXmlDocument document;
    if (!document.Load(strPath))
        return false;
    CXmlElement* pRoot = &document.m_RootElement;
    QMutexLocker lock(&m_Lock);
    std::size_t nSlot = 0;
    for (CXmlElement* pEvent = document.GetFirstChild(pRoot); pEvent && nSlot < m_Slots.size();
         pEvent = document.GetNextChild(pRoot)) {
        if (pEvent->m_strName.compare(u"EVENT"_s, Qt::CaseInsensitive) != 0)
            continue;
        // Only EVENT elements use up a slot; other children of the root leave no gap.
        CEventAction& action = m_Slots[nSlot++];
        action.m_strName = document.GetElementValue(pEvent, u"NAME"_s);
        action.m_strSound = document.GetElementValue(pEvent, u"SOUND"_s);
        action.m_strApplication = document.GetElementValue(pEvent, u"APPLICATION"_s);
        action.m_strArguments = document.GetElementValue(pEvent, u"ARGUMENTS"_s);
    }
    return true;
}

CEventAction CEventActions::GetSlot(int nIndex) const
{
    QMutexLocker lock(&m_Lock);
    return nIndex >= 0 && nIndex < SLOT_COUNT ? m_Slots[nIndex] : CEventAction{};
}

int CEventActions::FindSlot(const QString& strEvent, CEventAction& action) const
{
    QMutexLocker lock(&m_Lock);
    for (int nSlot = 0; nSlot < SLOT_COUNT; ++nSlot) {
        // Names of other lengths never match: every download and upload
        // fires an event, and the length spares most of the slow compares.
        const QString& strName = m_Slots[nSlot].m_strName;
        if (strName.size() == strEvent.size() && strName.compare(strEvent, Qt::CaseInsensitive) == 0) {
            action = m_Slots[nSlot];
            return nSlot;
        }
    }
    return -1;
}

bool CEventActions::MayStartProgram(int nSlot) const
{
    // The clock is read under the lock too, so a bucket is never handed an earlier time after a
    // later one from another thread.
    QMutexLocker lock(&m_Lock);
    return m_StartLimits[nSlot].TryTake(m_Clock.elapsed());
}

void CEventActions::Fire(const QString& strEvent, const QString& strUser, const QString& strAddress,
                         const QString& strFullName) const
{
    CEventAction action;
    const int nSlot = FindSlot(strEvent, action);
    if (nSlot < 0)
        return;
    // The sound comes before the rate limit and is not subject to it.
    if (!action.m_strSound.isEmpty() && m_pSoundPlayer)
        m_pSoundPlayer->Play(action.m_strSound);
    if (action.m_strApplication.isEmpty())
        return;
    if (MayStartProgram(nSlot))
        StartApplication(action, strUser, strAddress, strFullName);
    else
        Trace(u"[%1] 應用程式啟動過於頻繁，略過： %2"_s, action.m_strApplication);
}

void CEventActions::StartApplication(const CEventAction& action, const QString& strUser,
                                     const QString& strAddress, const QString& strFullName) const
{
    const QStringList arguments =
        BuildArguments(action.m_strArguments, strUser, strAddress, strFullName);
    {
        // Connection threads fire events too, and they keep SIGPIPE blocked;
        // the program would inherit that.
        const CSignalUnblockedScope defaultPipeSignal(SIGPIPE);
        if (QProcess::startDetached(action.m_strApplication, arguments))
            return;
    }
    Trace(u"[%1] 無法執行應用程式： %2"_s, action.m_strApplication);
}

void CEventActions::Trace(const QString& strFormat, const QString& strApplication) const
{
    // Both values go into one arg() call, so a "%1" inside the program's path is not taken for a
    // marker.
    if (m_TraceCallback)
        m_TraceCallback(3, strFormat.arg(QString::number(CFTPServer::CurrentThreadId()), strApplication));
}

QStringList CEventActions::BuildArguments(const QString& strArgumentText, const QString& strUser,
                                          const QString& strAddress, const QString& strFullName)
{
    // The order must match the nValue indexes in kPlaceholders.
    const std::array<QString, 4> values = {strUser, strAddress, strFullName, FileNamePart(strFullName)};
    QStringList arguments = QProcess::splitCommand(strArgumentText);
    for (QString& argument : arguments)
        argument = ReplacePlaceholders(argument, values);
    return arguments;
}

QString CEventActions::FileNamePart(const QString& strFullName)
{
    // Without a "/" lastIndexOf gives -1, so the cut is at 0 and the whole path remains;
    // "/srv/a.txt" is cut at 5.
    return strFullName.sliced(strFullName.lastIndexOf(u'/') + 1);
}
