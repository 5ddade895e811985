#include "windows/framework/module_entry.h"

namespace {
HINSTANCE serverModule = nullptr;

void RunInitRoutines(BOOL loading, const CFactoryTemplate* templates, int count) {
    for (int i = 0; i < count; ++i)
        if (templates[i].init) templates[i].init(loading, templates[i].clsid);
}
}  // namespace

BOOL DllEntryFromTemplates(HINSTANCE module, DWORD reason, const CFactoryTemplate* templates, int count) {
    switch (reason) {
    case DLL_PROCESS_ATTACH:
        DisableThreadLibraryCalls(module);
        serverModule = module;
        RunInitRoutines(TRUE, templates, count);
        break;
    case DLL_PROCESS_DETACH:
        RunInitRoutines(FALSE, templates, count);
        break;
    default:
        break;
    }
    return TRUE;
}

HINSTANCE ServerModuleHandle() { return serverModule; }
