// What the 32-bit and the 64-bit server share in the registry. Each writes
// its class in the registry view of its own bitness, but the ProgID keys and
// the type library's key (with its interfaces' keys, shared or not by the
// system) serve both: unregistering one server leaves them while the other
// is registered, and the last one removes them, in both views.
#ifndef HARKWAVE_WINDOWS_FILTER_SERVER_SHARED_REGISTRATION_H
#define HARKWAVE_WINDOWS_FILTER_SERVER_SHARED_REGISTRATION_H

#include <windows.h>

// The registry view of the other bitness (on a 32-bit system: this one).
constexpr REGSAM kOtherRegistryView = sizeof(void*) == 8 ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;

// Whether the server of the other bitness is registered: its class key
// names a server (InprocServer32) in the other view, machine-wide or for
// this user. Asked after this server's own class key is gone, so that on a
// system with one view it answers false.
bool OtherBitnessRegistered();

// Deletes root\parent\name with all its subkeys in a view (0: this
// process's own); ERROR_SUCCESS also when there was none.
LONG DeleteKeyTreeInView(HKEY root, const wchar_t* parent, const wchar_t* name, REGSAM view);

#endif
