// Whether a wide name has an exact form in a narrow code page.
//
// The plain conversion maps characters without a narrow form to look-alikes
// ("best fit": U+FF3C becomes a backslash, Omega an O) or to the default
// character, so a name that converts is not yet one that survives. Only a
// conversion that neither substitutes nor loses a character counts.
#ifndef HARKWAVE_WINDOWS_FILTER_NARROW_NAME_H
#define HARKWAVE_WINDOWS_FILTER_NARROW_NAME_H

#include <windows.h>

// How WideCharToMultiByte is asked for a lossless conversion into codePage:
// UTF-8 accepts neither WC_NO_BEST_FIT_CHARS nor a used-default pointer and
// reports invalid input through WC_ERR_INVALID_CHARS instead.
struct LosslessNarrowing {
    DWORD flags;
    bool checkUsedDefault;
};
LosslessNarrowing LosslessNarrowingFor(UINT codePage);

// True when text, terminator included, converts into codePage exactly and
// within bufferBytes bytes (terminator included).
bool HasExactNarrowForm(LPCWSTR text, UINT codePage, int bufferBytes);

#endif
