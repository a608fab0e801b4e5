#pragma once

#include "server/SoundPlayer.h"

#include <QObject>
#include <memory>

class QSoundEffect;

// Plays event sounds with QSoundEffect, which lives on the thread that
// created this object (the main thread). Play may be called from any thread:
// the request travels to that thread as a queued call and Play returns at
// once. A new sound replaces one still playing; a file that cannot be played,
// or a machine without an audio device, is silence.
class CQtSoundPlayer : public QObject, public CSoundPlayer
{
public:
    CQtSoundPlayer();
    ~CQtSoundPlayer() override;

    void Play(const QString& strPath) override;

private:
    void PlayOnOwnThread(const QString& strPath);

    // Created at the first sound, so a server without event sounds never
    // starts the audio back end. Owner thread only.
    std::unique_ptr<QSoundEffect> m_pEffect;
};
