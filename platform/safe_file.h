// Writing an output without ever destroying what was there.
//
// A regular file (after following symbolic links) is written to a temporary
// file in the same folder, flushed to the disk and renamed into place, so that
// a failure or an interrupt leaves any previous file whole; the new file keeps
// the old one's permissions. Anything else (a FIFO, a device such as
// /dev/null) is written in place, as a rename would replace it. "-" is
// standard output.
//
// Errors are the system's reason ("No space left on device"), for messages of
// the form "cannot write PATH: REASON".
#ifndef HARKWAVE_PLATFORM_SAFE_FILE_H
#define HARKWAVE_PLATFORM_SAFE_FILE_H

#include <cstddef>
#include <cstdio>
#include <string>

class SafeFile {
public:
    SafeFile() = default;
    ~SafeFile();  // an uncommitted write is abandoned
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    // Starts the write. Nothing at `path` changes before Commit.
    bool Open(const std::string& path);
    bool Write(const void* data, size_t size);
    bool Write(const std::string& text) { return Write(text.data(), text.size()); }
    // Makes the write final: flush, sync, rename into place. After a failure
    // the previous file (if any) is as it was.
    bool Commit();
    // Drops the write: the temporary file goes, the previous file stays.
    void Abandon();

    const std::string& Error() const { return error; }
    // True once Open chose to write in place (standard output, a FIFO, a device).
    bool InPlace() const { return inPlace; }
    // After a Commit that wrote everything but could not move the file into
    // place: the temporary file that keeps the output, also named in Error().
    const std::string& KeptTemporary() const { return kept; }

private:
    bool Flush();
    bool Put(const char* data, size_t size);  // straight to the file
    void Fail(int code);  // errno, or on Windows GetLastError()
    void FailWithErrno(int code);
    void HoldTemporary(const std::string& name);

    // The system's half (safe_file_posix.cpp, safe_file_win32.cpp).
    bool OpenOnSystem(const std::string& path);
    bool OpenInPlace(const std::string& path);
    bool CreateTemporary(const std::string& path, const void* existingInfo);
    bool PutOnSystem(const char* data, size_t size);
    bool CommitOnSystem(bool ok);  // sync, close and rename into place, unless !ok
    void CloseHandle();

    std::string target;  // where the file ends up
    std::string temporary;  // empty when written in place
    std::string buffer;
    std::string error;
    bool inPlace = false;
    bool failed = false;
    bool open = false;
    bool complete = false;  // written and synced; only the move into place remains
    std::string kept;
    std::FILE* stream = nullptr;  // standard output
#ifdef _WIN32
    void* handle = nullptr;
#else
    int descriptor = -1;
#endif
};

// Removes the temporary files of the writes in progress, for a program that
// ends at once (a second Ctrl-C): the previous files stay as they were, and
// nothing half-written is left beside them. Those writes then fail. Safe from
// any thread.
void RemoveUnfinishedTemporaries();

// Writes `text` to `path` as above. On failure, `error` holds the reason.
bool WriteFileSafely(const std::string& path, const std::string& text, std::string& error);

// Whether a write of `path` can start, found out without waiting and without
// changing anything there: the temporary file it needs is made beside it and
// removed again; a FIFO is only asked whether it may be written (opening it
// would wait for a reader, or tell one the end came). False with the reason,
// as Open would give it.
bool CheckWritable(const std::string& path, std::string& error);

#endif
