#include "windows/filter/automation_type_info.h"

#include <oleauto.h>

#include "windows/framework/module_entry.h"
#include "harkwave_automation.h"

namespace {

// {A60405F6-F833-4E03-97F4-ACF0556B8EC4}, version 1.0: the library that
// harkwave.rc embeds.
const GUID kTypeLibrary = {0xA60405F6, 0xF833, 0x4E03, {0x97, 0xF4, 0xAC, 0xF0, 0x55, 0x6B, 0x8E, 0xC4}};

// The library in the module that holds the filter: the server DLL, or the
// program that links the filter in (ServerModuleHandle is null there, which
// names the program).
HRESULT LoadOwnLibrary(ITypeLib** library) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(ServerModuleHandle(), path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return E_FAIL;
    return LoadTypeLibEx(path, REGKIND_NONE, library);
}

}  // namespace

HRESULT LoadAutomationTypeInfo(ITypeInfo** info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    ITypeLib* library = nullptr;
    HRESULT hr = LoadOwnLibrary(&library);
    if (FAILED(hr)) hr = LoadRegTypeLib(kTypeLibrary, 1, 0, LOCALE_NEUTRAL, &library);
    if (FAILED(hr)) return hr;
    hr = library->GetTypeInfoOfGuid(__uuidof(IAudioAnalysisAutomation), info);
    library->Release();
    return hr;
}
