#pragma once

#include <QString>

// The desktop's way of starting a program when the user logs in: the entry
// tarvex.desktop in the folder "autostart" of the user's configuration
// folder ($XDG_CONFIG_HOME, ~/.config when unset).
QString AutostartEntryPath();

// Writes the entry for the running program, named "Quillon Tarvex" and
// started with the data folder of this run; false when it cannot be written.
bool AddAutostartEntry();

// Deletes the entry; nothing when there is none.
void RemoveAutostartEntry();
