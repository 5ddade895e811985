#include "windows/filter/server/type_library.h"

#include <oleauto.h>

#include "windows/framework/module_entry.h"

const GUID kHarkwaveTypeLibrary = {
    0xA60405F6, 0xF833, 0x4E03, {0x97, 0xF4, 0xAC, 0xF0, 0x55, 0x6B, 0x8E, 0xC4}};

namespace {

#ifdef _WIN64
constexpr SYSKIND kSysKind = SYS_WIN64;
#else
constexpr SYSKIND kSysKind = SYS_WIN32;
#endif

}  // namespace

HRESULT RegisterServerTypeLibrary() {
    wchar_t serverPath[MAX_PATH];
    const DWORD length = GetModuleFileNameW(ServerModuleHandle(), serverPath, MAX_PATH);
    if (length == 0) return HRESULT_FROM_WIN32(GetLastError());
    if (length >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    // The module's path finds resource TYPELIB 1; registering writes that path.
    ITypeLib* library = nullptr;
    const HRESULT hr = LoadTypeLibEx(serverPath, REGKIND_REGISTER, &library);
    if (library) library->Release();
    return hr;
}

HRESULT UnregisterServerTypeLibrary() {
    ITypeLib* registered = nullptr;
    if (FAILED(LoadRegTypeLib(kHarkwaveTypeLibrary, kHarkwaveTypeLibraryMajor, kHarkwaveTypeLibraryMinor,
                              LOCALE_NEUTRAL, &registered))) {
        return S_OK;  // not registered: nothing to remove
    }
    TLIBATTR* attributes = nullptr;
    LCID locale = LOCALE_NEUTRAL;
    if (SUCCEEDED(registered->GetLibAttr(&attributes))) {
        locale = attributes->lcid;
        registered->ReleaseTLibAttr(attributes);
    }
    registered->Release();
    return UnRegisterTypeLib(kHarkwaveTypeLibrary, kHarkwaveTypeLibraryMajor, kHarkwaveTypeLibraryMinor, locale,
                             kSysKind);
}
