// The five functions harkwave.dll exports (see harkwave.def).
#include <windows.h>

#include "windows/filter/server/server_templates.h"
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

// The class and filter first, then the type library that describes them.
STDAPI DllRegisterServer() {
    const HRESULT hr = RegisterServerTemplates(serverTemplates, serverTemplateCount, TRUE);
    if (FAILED(hr)) return hr;
    return RegisterServerTypeLibrary();
}

STDAPI DllUnregisterServer() {
    const HRESULT library = UnregisterServerTypeLibrary();
    const HRESULT hr = RegisterServerTemplates(serverTemplates, serverTemplateCount, FALSE);
    return FAILED(hr) ? hr : library;
}

}  // extern "C"
