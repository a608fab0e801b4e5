#include "server/EventActions.h"

#include "foundation/ThreadSignals.h"
#include "foundation/XmlDocument.h"
#include "server/FTPServer.h"
#include "server/SoundPlayer.h"

#include <QMutexLocker>
#include <QProcess>

using namespace Qt::StringLiterals;

bool CEventActions::Reload(const QString& strPath)
{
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

bool CEventActions::FindSlot(const QString& strEvent, CEventAction& action) const
{
    QMutexLocker lock(&m_Lock);
    for (const CEventAction& slot : m_Slots) {
        if (slot.m_strName.compare(strEvent, Qt::CaseInsensitive) == 0) {
            action = slot;
            return true;
        }
    }
    return false;
}

void CEventActions::Fire(const QString& strEvent, const QString& strUser, const QString& strAddress,
                         const QString& strFullName) const
{
    CEventAction action;
    if (!FindSlot(strEvent, action))
        return;
    if (!action.m_strSound.isEmpty() && m_pSoundPlayer)
        m_pSoundPlayer->Play(action.m_strSound);
    if (!action.m_strApplication.isEmpty())
        StartApplication(action, strUser, strAddress, strFullName);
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
    if (m_TraceCallback) {
        m_TraceCallback(
            3, u"[%1] 無法執行應用程式： %2"_s.arg(QString::number(CFTPServer::CurrentThreadId()),
                                                   action.m_strApplication));
    }
}

QStringList CEventActions::BuildArguments(const QString& strArgumentText, const QString& strUser,
                                          const QString& strAddress, const QString& strFullName)
{
    const QString strFileName = FileNamePart(strFullName);
    QStringList arguments = QProcess::splitCommand(strArgumentText);
    for (QString& argument : arguments) {
        argument.replace(u"%USERNAME%"_s, strUser)
            .replace(u"%IPADDRESS%"_s, strAddress)
            .replace(u"%FULLNAME%"_s, strFullName)
            .replace(u"%FILENAME%"_s, strFileName);
    }
    return arguments;
}

QString CEventActions::FileNamePart(const QString& strFullName)
{
    return strFullName.sliced(strFullName.lastIndexOf(u'/') + 1);
}
