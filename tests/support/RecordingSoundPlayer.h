#pragma once

#include "server/SoundPlayer.h"

#include <QMutex>
#include <QStringList>

// A sound player that only writes down what it was asked to play. Events
// fire on connection threads too, hence the lock.
class RecordingSoundPlayer : public CSoundPlayer
{
public:
    void Play(const QString& strPath) override
    {
        QMutexLocker lock(&m_Lock);
        m_Played.append(strPath);
    }
    QStringList Played() const
    {
        QMutexLocker lock(&m_Lock);
        return m_Played;
    }

private:
    mutable QMutex m_Lock; // guards m_Played
    QStringList m_Played;
};
