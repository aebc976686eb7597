// The log of a run that /LOG=FILE asks for: UTF-8 text, CR LF, one event a
// line, each line reaching the disk as it happens, so that a run that is
// killed leaves its log up to that moment. docs/deployment.md lists the
// lines.
#pragma once

#include <string>

// Opens (creates, or appends to) the log; false when it cannot be made.
// From then on the installer's boxes are logged with their answers.
bool OpenRunLog(const std::string& path);
bool RunLogOpen();
// One line (UTF-8); nothing when no log is open.
void LogLine(const std::string& line);
// A text of the font's code page, as one line of UTF-8 (CR as " / ").
std::string LogText(const std::string& fontBytes);

// The report of a run-time error, as a log line (for RunTimeErrorReport).
void LogRunTimeError(const std::string& line);

// No log, for a new run.
void ResetRunLog();
