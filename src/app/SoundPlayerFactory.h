#pragma once

#include "server/SoundPlayer.h"

#include <memory>

// The sound player of event actions for this build: one that plays wave
// files through Qt Multimedia when the build has it, otherwise null (event
// sounds are silence). Create it on the main thread, which must run an
// event loop for sounds to play.
std::unique_ptr<CSoundPlayer> CreateSoundPlayer();
