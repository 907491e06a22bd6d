// Crash reports: a fatal signal (segmentation fault, abort, bus error,
// illegal instruction, floating-point trap) or an uncaught exception writes
// the log's last lines and a backtrace to a crash file in the data folder,
// and the next start names that file in one log line. Installed once by the
// executable; nothing else (the preferences least of all) is touched when the
// process dies.
#pragma once

#include <string>

namespace engine {

// Installs the handlers; crash files go to `folder` as
// crash-YYYYMMDD-HHMMSS-PID.txt (UTC, the
// process id), and the marker file last-crash there names
// the newest one until the next start has reported it. Also reads
// GORVANE_FORCE_CRASH (see CrashIfForced). Call once, early.
void InstallCrashReports(const std::string& folder);

// When the last run left a crash report in `folder`: logs one warning line
// naming the file, forgets the marker, and returns the file's path; else "".
std::string ReportLastCrash(const std::string& folder);

// For tests of the reports: with GORVANE_FORCE_CRASH=signal the process dies
// of a segmentation fault here, with GORVANE_FORCE_CRASH=exception an
// exception leaves through the caller uncaught. Does nothing otherwise, and
// nothing in a build configured with GORVANE_FORCED_CRASH=OFF. Cheap enough
// to call every frame.
void CrashIfForced();

}  // namespace engine
