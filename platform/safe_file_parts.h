// What the portable half of SafeFile (safe_file.cpp) and its system halves
// (safe_file_posix.cpp, safe_file_win32.cpp) share. Internal to platform/.
#ifndef HARKWAVE_PLATFORM_SAFE_FILE_PARTS_H
#define HARKWAVE_PLATFORM_SAFE_FILE_PARTS_H

#include <string>
#include <vector>

// The system's half.
std::string FolderOfPath(const std::string& path);  // up to its last separator, kept; or empty
unsigned long long CurrentProcessId();
void RemoveFileNow(const std::string& path);
std::string MachineName();  // as the system gives it; empty when it does not
// True when no process of this machine has the id (it ended, killed or not).
bool ProcessGone(unsigned long long pid);
// True when `path` is a FIFO; `writable` then tells whether this process may
// write it (else `error` says why), found out without opening it.
bool IsFifo(const std::string& path, bool& writable, std::string& error);
// The names in `folder` (empty: the current one) that start with `prefix`.
std::vector<std::string> NamesStartingWith(const std::string& folder, const std::string& prefix);

// The portable half: a temporary name beside `target` that no other writer
// picks, and the set of temporaries that an interrupt removes.
std::string TemporaryName(const std::string& target, unsigned attempt);
void TrackTemporary(const std::string& path);
void UntrackTemporary(const std::string& path);

// Removes what writes of `target` by processes of this host that are gone
// (a kill -9, a power cut) left beside it; never another host's, a running
// writer's, or any other file.
void RemoveStaleTemporaries(const std::string& target);

#endif
