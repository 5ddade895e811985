#include "windows/framework/registration.h"

#include <cwchar>

#include <objbase.h>
#include <strmif.h>
#include <uuids.h>

#include "windows/framework/module_entry.h"
#include "windows/framework/registry_key.h"

namespace {

// A system error as a result code; an error number of 0 must not read as success.
HRESULT SystemError(DWORD error) { return error ? HRESULT_FROM_WIN32(error) : E_FAIL; }

// The mapper reports an entry it never had as the plain 2 or as its result code.
HRESULT MapperResult(HRESULT hr) {
    if (hr == static_cast<HRESULT>(ERROR_FILE_NOT_FOUND) || hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
        return S_OK;
    return hr;
}

template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ~ComPtr() {
        if (p) p->Release();
    }
    ComPtr(const ComPtr&) = delete;
    ComPtr& operator=(const ComPtr&) = delete;
    void** Out() { return reinterpret_cast<void**>(&p); }
    T* Get() const { return p; }

private:
    T* p = nullptr;
};

LONG WriteClassKeys(const CFactoryTemplate& t, const wchar_t* serverPath) {
    wchar_t name[64];
    if (!ClassKeyName(*t.clsid, name, 64)) return ERROR_INVALID_PARAMETER;
    RegKey classKey;
    LONG e = RegCreateKeyExW(HKEY_CLASSES_ROOT, name, 0, nullptr, 0, KEY_WRITE, nullptr, classKey.Out(), nullptr);
    if (e == ERROR_SUCCESS) e = SetString(classKey.Get(), nullptr, t.name);
    if (e != ERROR_SUCCESS) return e;
    RegKey server;
    e = RegCreateKeyExW(classKey.Get(), L"InprocServer32", 0, nullptr, 0, KEY_WRITE, nullptr, server.Out(), nullptr);
    if (e == ERROR_SUCCESS) e = SetString(server.Get(), nullptr, serverPath);
    if (e == ERROR_SUCCESS) e = SetString(server.Get(), L"ThreadingModel", L"Both");
    return e;
}

// Deletes a key and everything below it, each subkey before its parent.
LONG DeleteKeyTree(HKEY parent, const wchar_t* name) {
    {
        RegKey key;
        LONG e = RegOpenKeyExW(parent, name, 0, KEY_ALL_ACCESS, key.Out());
        if (e != ERROR_SUCCESS) return e;
        for (;;) {
            wchar_t sub[256];  // the longest key name the registry allows, and its terminator
            DWORD length = 256;
            // Always index 0: the previous subkey is gone.
            e = RegEnumKeyExW(key.Get(), 0, sub, &length, nullptr, nullptr, nullptr, nullptr);
            if (e == ERROR_NO_MORE_ITEMS) break;
            if (e == ERROR_SUCCESS) e = DeleteKeyTree(key.Get(), sub);
            if (e != ERROR_SUCCESS) return e;
        }
    }
    return RegDeleteKeyW(parent, name);
}

// Steps with the filter mapper, inside COM initialised for this thread.
HRESULT UpdateMapper(const CFactoryTemplate* templates, int count, BOOL registering) {
    const HRESULT init = CoInitialize(nullptr);
    HRESULT hr;
    {
        ComPtr<IFilterMapper2> mapper2;
        ComPtr<IFilterMapper> mapper;
        hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2, mapper2.Out());
        if (FAILED(hr))
            hr = CoCreateInstance(CLSID_FilterMapper, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper, mapper.Out());
        for (int i = 0; SUCCEEDED(hr) && i < count; ++i) {
            if (!templates[i].setupData) continue;
            hr = mapper2.Get() ? MapFilterSetup(mapper2.Get(), *templates[i].setupData, registering)
                               : MapFilterSetup(mapper.Get(), *templates[i].setupData, registering);
        }
    }  // the mapper is released before COM goes
    CoFreeUnusedLibraries();
    // A thread already in another apartment kept its COM; it is not ours to end.
    if (SUCCEEDED(init)) CoUninitialize();
    return hr;
}

}  // namespace

HRESULT MapFilterSetup(IFilterMapper2* mapper, const AMOVIESETUP_FILTER& setup, BOOL registering) {
    HRESULT hr = MapperResult(mapper->UnregisterFilter(nullptr, nullptr, *setup.clsID));
    if (FAILED(hr) || !registering) return hr;
    REGFILTER2 filter = {};
    filter.dwVersion = 1;
    filter.dwMerit = setup.dwMerit;
    filter.cPins = setup.nPins;
    filter.rgPins = setup.lpPin;
    return MapperResult(mapper->RegisterFilter(*setup.clsID, setup.strName, nullptr, nullptr, nullptr, &filter));
}

HRESULT MapFilterSetup(IFilterMapper* mapper, const AMOVIESETUP_FILTER& setup, BOOL registering) {
    const CLSID& clsid = *setup.clsID;
    HRESULT hr = MapperResult(mapper->UnregisterFilter(clsid));
    if (FAILED(hr) || !registering) return hr;
    hr = MapperResult(mapper->RegisterFilter(clsid, setup.strName, setup.dwMerit));
    for (UINT p = 0; SUCCEEDED(hr) && p < setup.nPins; ++p) {
        const AMOVIESETUP_PIN& pin = setup.lpPin[p];
        hr = MapperResult(mapper->RegisterPin(clsid, pin.strName, pin.bRendered, pin.bOutput, pin.bZero, pin.bMany,
                                              pin.clsConnectsToFilter ? *pin.clsConnectsToFilter : CLSID_NULL,
                                              pin.strConnectsToPin));
        for (UINT m = 0; SUCCEEDED(hr) && m < pin.nMediaTypes; ++m) {
            const AMOVIESETUP_MEDIATYPE& type = pin.lpMediaType[m];
            hr = MapperResult(mapper->RegisterPinType(clsid, pin.strName,
                                                      type.clsMajorType ? *type.clsMajorType : GUID_NULL,
                                                      type.clsMinorType ? *type.clsMinorType : GUID_NULL));
        }
    }
    return hr;
}

bool ClassKeyName(REFCLSID clsid, wchar_t* buffer, size_t length) {
    static const wchar_t prefix[] = L"CLSID\\";
    const size_t prefixLength = sizeof(prefix) / sizeof(prefix[0]) - 1;
    if (length < prefixLength + 39) return false;
    wmemcpy(buffer, prefix, prefixLength);
    return StringFromGUID2(clsid, buffer + prefixLength, static_cast<int>(length - prefixLength)) != 0;
}

HRESULT RegisterServerTemplates(const CFactoryTemplate* templates, int count, BOOL registering) {
    // The module's own path, read in wide characters so that no character of
    // it is lost to the narrow code page.
    wchar_t serverPath[MAX_PATH];
    const DWORD length = GetModuleFileNameW(ServerModuleHandle(), serverPath, MAX_PATH);
    if (length == 0) return SystemError(GetLastError());
    if (length >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);  // cut short

    if (registering) {
        for (int i = 0; i < count; ++i) {
            const LONG e = WriteClassKeys(templates[i], serverPath);
            if (e != ERROR_SUCCESS) return SystemError(static_cast<DWORD>(e));
        }
    }

    HRESULT hr = UpdateMapper(templates, count, registering);

    if (!registering && SUCCEEDED(hr)) {
        for (int i = 0; i < count; ++i) {
            wchar_t name[64];
            if (!ClassKeyName(*templates[i].clsid, name, 64)) return E_FAIL;
            const LONG e = DeleteKeyTree(HKEY_CLASSES_ROOT, name);
            // Nothing to remove is what unregistering wants.
            if (e != ERROR_SUCCESS && e != ERROR_FILE_NOT_FOUND) return SystemError(static_cast<DWORD>(e));
        }
    }
    return hr;
}
