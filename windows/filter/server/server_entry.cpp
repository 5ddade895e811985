// The five functions harkwave.dll exports (see harkwave.def).
#include <windows.h>

#include "windows/filter/server/prog_id.h"
#include "windows/filter/server/server_templates.h"
#include "windows/filter/server/shared_registration.h"
#include "windows/filter/server/type_library.h"
#include "windows/framework/class_factory.h"
#include "windows/framework/module_entry.h"
#include "windows/framework/registration.h"

extern "C" {

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
    return DllEntryFromTemplates(module, reason, serverTemplates, serverTemplateCount);
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    return DllGetClassObjectFromTemplates(serverTemplates, serverTemplateCount, clsid, riid, ppv);
}

STDAPI DllCanUnloadNow() { return DllCanUnloadNowFromCounts(); }

// The class and filter first, then the type library that describes them and
// the names scripts create the class by.
STDAPI DllRegisterServer() {
    HRESULT hr = RegisterServerTemplates(serverTemplates, serverTemplateCount, TRUE);
    if (SUCCEEDED(hr)) hr = RegisterServerTypeLibrary();
    if (SUCCEEDED(hr)) hr = RegisterServerProgId();
    return hr;
}

// The class key of this bitness first: what both bitnesses share stays
// while the other one is registered.
STDAPI DllUnregisterServer() {
    const HRESULT hr = RegisterServerTemplates(serverTemplates, serverTemplateCount, FALSE);
    const bool otherRegistered = OtherBitnessRegistered();
    const HRESULT library = UnregisterServerTypeLibrary(otherRegistered);
    const HRESULT names = UnregisterServerProgId(otherRegistered);
    if (FAILED(hr)) return hr;
    return FAILED(library) ? library : names;
}

}  // extern "C"
