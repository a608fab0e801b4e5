#include "app/SoundPlayerFactory.h"

// This build has no Qt Multimedia: event actions play no sound.
std::unique_ptr<CSoundPlayer> CreateSoundPlayer()
{
    return nullptr;
}
