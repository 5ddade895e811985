// A Win32 critical section owned by its object, and a scope guard for it.
// Critical sections are recursive: the owning thread may enter again.
#ifndef HARKWAVE_WINDOWS_FRAMEWORK_CRITICAL_SECTION_H
#define HARKWAVE_WINDOWS_FRAMEWORK_CRITICAL_SECTION_H

#include <windows.h>

class CCritSec {
public:
    CCritSec() { InitializeCriticalSection(&section); }
    ~CCritSec() { DeleteCriticalSection(&section); }
    CCritSec(const CCritSec&) = delete;
    CCritSec& operator=(const CCritSec&) = delete;

    void Lock() { EnterCriticalSection(&section); }
    void Unlock() { LeaveCriticalSection(&section); }

private:
    CRITICAL_SECTION section;
};

// Holds the lock from construction to the end of the scope.
class CAutoLock {
public:
    explicit CAutoLock(CCritSec* lock) : held(lock) { held->Lock(); }
    ~CAutoLock() { held->Unlock(); }
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

private:
    CCritSec* const held;
};

#endif
