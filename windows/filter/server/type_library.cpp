#include "windows/filter/server/type_library.h"

#include <oleauto.h>

#include <cwchar>

#include "windows/filter/server/shared_registration.h"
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

namespace {

// The module's path finds resource TYPELIB 1; registering writes that path.
HRESULT LoadModuleTypeLibrary(REGKIND kind, ITypeLib** library) {
    wchar_t serverPath[MAX_PATH];
    const DWORD length = GetModuleFileNameW(ServerModuleHandle(), serverPath, MAX_PATH);
    if (length == 0) return HRESULT_FROM_WIN32(GetLastError());
    if (length >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    return LoadTypeLibEx(serverPath, kind, library);
}

HRESULT LoadOwnTypeLibrary(ITypeLib** library) { return LoadModuleTypeLibrary(REGKIND_NONE, library); }

}  // namespace

HRESULT RegisterServerTypeLibrary() {
    ITypeLib* library = nullptr;
    const HRESULT hr = LoadModuleTypeLibrary(REGKIND_REGISTER, &library);
    if (library) library->Release();
    return hr;
}

namespace {

// "{...}" of a GUID.
bool GuidText(REFGUID guid, wchar_t* text) { return StringFromGUID2(guid, text, 40) != 0; }

// TypeLib\{library}\1.0\0: where each bitness names its own file (win32, win64).
bool LibraryFilesKey(wchar_t* path, size_t length) {
    wchar_t library[40];
    if (!GuidText(kHarkwaveTypeLibrary, library)) return false;
    return swprintf(path, length, L"TypeLib\\%ls\\%u.%u\\0", library, kHarkwaveTypeLibraryMajor,
                    kHarkwaveTypeLibraryMinor) > 0;
}

// The interface keys of every interface the library describes, in the other
// view: left there when that bitness was unregistered while this one was not.
HRESULT RemoveInterfaceKeysOfOtherView(ITypeLib* library) {
    const UINT count = library->GetTypeInfoCount();
    for (UINT i = 0; i < count; ++i) {
        TYPEKIND kind;
        if (FAILED(library->GetTypeInfoType(i, &kind)) || (kind != TKIND_INTERFACE && kind != TKIND_DISPATCH)) continue;
        ITypeInfo* info = nullptr;
        if (FAILED(library->GetTypeInfo(i, &info))) continue;
        TYPEATTR* attributes = nullptr;
        wchar_t iid[40] = {};
        const bool named = SUCCEEDED(info->GetTypeAttr(&attributes)) && GuidText(attributes->guid, iid);
        if (attributes) info->ReleaseTypeAttr(attributes);
        info->Release();
        if (!named) continue;
        const LONG e = DeleteKeyTreeInView(HKEY_CLASSES_ROOT, L"Interface", iid, kOtherRegistryView);
        if (e != ERROR_SUCCESS) return HRESULT_FROM_WIN32(static_cast<DWORD>(e));
    }
    return S_OK;
}

// The registration of this bitness as the system records it; S_OK also
// when there is none.
HRESULT UnregisterRegisteredTypeLibrary() {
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

}  // namespace

HRESULT UnregisterServerTypeLibrary(bool otherBitnessRegistered) {
    if (otherBitnessRegistered) {
        // Only this bitness's file entry goes; the library's key and the
        // interface keys stay for the other server, whose proxies use them.
        wchar_t files[128];
        if (!LibraryFilesKey(files, 128)) return E_FAIL;
        const LONG e = DeleteKeyTreeInView(HKEY_CLASSES_ROOT, files, kSysKind == SYS_WIN64 ? L"win64" : L"win32", 0);
        return e == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(e));
    }
    ITypeLib* own = nullptr;
    HRESULT hr = LoadOwnTypeLibrary(&own);
    if (SUCCEEDED(hr)) {
        hr = RemoveInterfaceKeysOfOtherView(own);
        own->Release();
    }
    const HRESULT registered = UnregisterRegisteredTypeLibrary();
    return FAILED(registered) ? registered : (FAILED(hr) ? hr : S_OK);
}
