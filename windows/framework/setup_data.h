// What a filter tells the filter mapper about itself: its name, merit and
// pins, each pin with its media types. The pin and media type records are the
// mapper's own REGFILTERPINS and REGPINTYPES, so they pass to it unchanged.
#ifndef HARKWAVE_WINDOWS_FRAMEWORK_SETUP_DATA_H
#define HARKWAVE_WINDOWS_FRAMEWORK_SETUP_DATA_H

#include <windows.h>
#include <strmif.h>

typedef REGPINTYPES AMOVIESETUP_MEDIATYPE;
typedef REGFILTERPINS AMOVIESETUP_PIN;

struct AMOVIESETUP_FILTER {
    const CLSID* clsID;
    const WCHAR* strName;
    DWORD dwMerit;
    UINT nPins;
    const AMOVIESETUP_PIN* lpPin;
};

#endif
