// The filter's ProgIDs, for hosts that create it by name (a script's
// CreateObject or new ActiveXObject): "Harkwave.AudioAnalysisFilter.1" and
// the version-independent "Harkwave.AudioAnalysisFilter", whose CurVer names
// the first. The class key names both and the type library.
#ifndef HARKWAVE_WINDOWS_FILTER_SERVER_PROG_ID_H
#define HARKWAVE_WINDOWS_FILTER_SERVER_PROG_ID_H

#include <windows.h>

extern const wchar_t kFilterProgId[];
extern const wchar_t kFilterIndependentProgId[];

// Writes both ProgID keys and, in the class key (written before), ProgID,
// VersionIndependentProgID, TypeLib and Version. S_OK or the system error.
HRESULT RegisterServerProgId();

// Removes both ProgID keys from either view unless the server of the other
// bitness still needs them (the class key's subkeys go with the class key).
HRESULT UnregisterServerProgId(bool otherBitnessRegistered);

#endif
