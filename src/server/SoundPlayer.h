#pragma once

#include <QString>

// Plays the sound file of an event action. Play is called from whichever
// thread fires the event (connection threads too), must return at once and
// never wait for another thread; starting a sound may replace one that is
// still playing. A file that cannot be played is silence, never an error.
class CSoundPlayer
{
public:
    virtual ~CSoundPlayer() = default;
    virtual void Play(const QString& strPath) = 0;
};
