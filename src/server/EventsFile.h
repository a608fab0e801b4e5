#pragma once

#include "server/EventActions.h"
#include "server/EventNames.h"

#include <array>

// events.xml as the operator edits it: one row per event, in the order of
// the event numbers, each row named after its event (EventName).
using EventRows = std::array<CEventAction, EVENT_COUNT>;

// Rows named after the events, with no sound, program or arguments.
EventRows EmptyEventRows();

// The rows with the sound, program and arguments of the file's EVENT
// elements, found by NAME (case ignored) and trimmed. An EVENT of another
// name is skipped; of two EVENTs with one name the first counts, as it does
// when the server fires the event. False, with the rows left empty, when the
// file cannot be read.
bool ReadEventRows(const QString& path, EventRows& rows);

// Replaces the file (atomically) with root EVENTS and one EVENT per row in
// row order: NAME, then SOUND, APPLICATION and ARGUMENTS only when not
// empty. The server's CEventActions::Reload reads it back slot by slot.
bool WriteEventRows(const QString& path, const EventRows& rows);
