// The few things the hosts need from the operating system, behind one
// portable interface (its forms in platform_posix.cpp and platform_win32.cpp).
#ifndef HARKWAVE_PLATFORM_PLATFORM_H
#define HARKWAVE_PLATFORM_PLATFORM_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// True when the stream is an interactive terminal.
bool IsTerminal(std::FILE* stream);

// Number of CPUs this process may run on (its affinity, not the machine's
// count); at least 1.
unsigned UsableCpuCount();

// Folder holding the running executable, without a trailing separator; empty
// when it cannot be found.
std::string ExecutableDirectory();

// Switches a standard stream to binary: no newline translation on Windows.
void SetBinaryMode(std::FILE* stream);

// Asks for a larger buffer when the stream is a pipe, so that the writer on
// the other end is not stopped every 64 KiB (Linux; elsewhere nothing).
// Failing is harmless: the pipe keeps the size it had.
void WidenPipeBuffer(std::FILE* stream);

// Reads up to n bytes at `offset` of a regular file without moving its
// position, from any number of threads at once; fewer only at the end of the
// file. False on a read error, and where this system has no such read
// (Windows: files are read in order there); n = 0 tells which.
bool ReadFileAt(std::FILE* file, uint64_t offset, void* buffer, size_t n, size_t& got);

// 64-bit file positioning (files beyond 2 GiB on 32-bit Windows too).
bool SeekFile(std::FILE* file, uint64_t offset);
bool FileSize(std::FILE* file, uint64_t* size);
// The position the next read starts from; false where the stream has none (a pipe).
bool FilePosition(std::FILE* file, uint64_t* position);

// Whether `path` names a folder, or an existing regular file (after
// following symbolic links).
bool IsFolder(const std::string& path);
bool IsRegularFile(const std::string& path);

// A name as the file system compares names: on Windows without case, either
// slash as the other; elsewhere as it is.
std::string ComparableName(const std::string& name);

// Text equal for two paths to one file: the file's identity when it exists,
// else the path resolved (and, on Windows, compared without case).
std::string FileIdentity(const std::string& path);

// Narrow text (file names, arguments) as UTF-8: on Windows it is in the
// system's code page; elsewhere names are bytes, taken as UTF-8 as they are.
std::string SystemTextAsUtf8(const std::string& text);

// Whether narrow names are code-page text (Windows), where every byte above
// 0x7F is a letter, rather than bytes read as UTF-8.
bool NamesAreCodePageText();

// Whether commands are shown for cmd.exe (Windows) rather than a POSIX shell.
bool ShellIsCmd();

#endif
