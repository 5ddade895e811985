// What the portable half of SafeFile (safe_file.cpp) and its system halves
// (safe_file_posix.cpp, safe_file_win32.cpp) share. Internal to platform/.
#ifndef HARKWAVE_PLATFORM_SAFE_FILE_PARTS_H
#define HARKWAVE_PLATFORM_SAFE_FILE_PARTS_H

#include <string>

// The system's half.
std::string FolderOfPath(const std::string& path);  // up to its last separator, kept; or empty
unsigned long long CurrentProcessId();
void RemoveFileNow(const std::string& path);

// The portable half: a temporary name beside `target` that no other writer
// picks, and the set of temporaries that an interrupt removes.
std::string TemporaryName(const std::string& target, unsigned attempt);
void TrackTemporary(const std::string& path);
void UntrackTemporary(const std::string& path);

#endif
