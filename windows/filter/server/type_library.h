// The type library embedded in harkwave.dll (resource TYPELIB 1): registered
// with the server so that hosts of any language find the interfaces, and
// removed with it.
#ifndef HARKWAVE_WINDOWS_FILTER_SERVER_TYPE_LIBRARY_H
#define HARKWAVE_WINDOWS_FILTER_SERVER_TYPE_LIBRARY_H

#include <windows.h>

// {A60405F6-F833-4E03-97F4-ACF0556B8EC4}, version 1.0.
extern const GUID kHarkwaveTypeLibrary;
constexpr WORD kHarkwaveTypeLibraryMajor = 1;
constexpr WORD kHarkwaveTypeLibraryMinor = 0;

// Loads the library from the server module's resources and registers it
// (with its interfaces' keys). S_OK or the failure of loading or registering.
HRESULT RegisterServerTypeLibrary();

// Removes the registration; S_OK also when none was there. While the server
// of the other bitness is registered, only this bitness's file entry goes:
// the library's key and the interfaces' keys serve the other's proxies.
// The last one removes them, also those left in the other registry view.
HRESULT UnregisterServerTypeLibrary(bool otherBitnessRegistered);

#endif
