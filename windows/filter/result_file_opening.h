// Opening the result file that a host names, by its wide name: the handle the
// filter holds (for writing; others may read it, nobody may write or delete
// it meanwhile) and the segments the file holds, read through a second handle.
//
// Nothing here touches the filter: the caller swaps the outcome in only once
// every step succeeded, so a failure leaves its store and held file alone.
#ifndef HARKWAVE_WINDOWS_FILTER_RESULT_FILE_OPENING_H
#define HARKWAVE_WINDOWS_FILTER_RESULT_FILE_OPENING_H

#include <windows.h>

#include <vector>

#include "windows/filter/unique_handle.h"
#include "harkwave/segment.h"

struct OpenedResultFile {
    UniqueHandle held;         // the new handle to hold; closed when alreadyHeld
    bool alreadyHeld = false;  // the name is the file that `current` holds
    std::vector<Segment> segments;
};

// Opens path (a missing file is created, empty; existing contents stay) and
// reads it. `current` is the handle held so far (INVALID_HANDLE_VALUE for
// none): naming that same file again keeps it. S_OK, E_OUTOFMEMORY, or the
// result code of the system error (E_FAIL if the system names none).
HRESULT OpenNamedResultFile(LPCWSTR path, HANDLE current, OpenedResultFile* opened);

#endif
