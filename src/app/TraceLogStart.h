#pragma once

class CAppSettings;
class CLogFile;

// Opens ftptrace.log in the data folder at the LogLevel of Tarvex.ini, as
// both programs do at start-up; a LogLevel of 0 leaves the log closed.
// False when the file could not be opened (the log's ErrorText says why).
bool OpenTraceLog(CLogFile& log, const CAppSettings& settings);
