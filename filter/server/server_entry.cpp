// The five functions harkwave.dll exports (see harkwave.def).
#include <windows.h>

#include "filter/server/server_templates.h"
#include "framework/class_factory.h"
#include "framework/module_entry.h"
#include "framework/registration.h"

extern "C" {

// Windows holds the loader lock during this call, so nothing reached from here may wait for
// another thread or load a library.
BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
    return DllEntryFromTemplates(module, reason, serverTemplates, serverTemplateCount);
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
    return DllGetClassObjectFromTemplates(serverTemplates, serverTemplateCount, clsid, riid, ppv);
}

// COM may unload the DLL on S_OK, so the counts must cover whatever still needs its code.
STDAPI DllCanUnloadNow() { return DllCanUnloadNowFromCounts(); }

STDAPI DllRegisterServer() { return RegisterServerTemplates(serverTemplates, serverTemplateCount, TRUE); }

STDAPI DllUnregisterServer() { return RegisterServerTemplates(serverTemplates, serverTemplateCount, FALSE); }

}  // extern "C"
