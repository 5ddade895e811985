// harkwave.dll loaded as a host loads it, with its exported functions.
#ifndef HARKWAVE_TESTS_WINDOWS_SERVER_SERVER_MODULE_H
#define HARKWAVE_TESTS_WINDOWS_SERVER_SERVER_MODULE_H

#include <windows.h>
#include <unknwn.h>

#include <string>

// Loads the DLL that HARKWAVE_SERVER_DLL names at build time and looks up four COM entry points,
// so that tests can call them directly. If the load or a lookup fails, the pointer concerned stays
// null and Loaded() is false, so check it before calling through one. The destructor gives up the
// library, and copying is deleted because two owners would free it twice.
struct ServerModule {
    using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    using NoArgumentFn = HRESULT(STDAPICALLTYPE*)();

    ServerModule() : module(LoadLibraryA(HARKWAVE_SERVER_DLL)) {
        if (!module) return;
        getClassObject = reinterpret_cast<GetClassObjectFn>(Find("DllGetClassObject"));
        canUnloadNow = reinterpret_cast<NoArgumentFn>(Find("DllCanUnloadNow"));
        registerServer = reinterpret_cast<NoArgumentFn>(Find("DllRegisterServer"));
        unregisterServer = reinterpret_cast<NoArgumentFn>(Find("DllUnregisterServer"));
    }
    ~ServerModule() {
        if (module) FreeLibrary(module);
    }
    ServerModule(const ServerModule&) = delete;
    ServerModule& operator=(const ServerModule&) = delete;

    bool Loaded() const { return getClassObject && canUnloadNow && registerServer && unregisterServer; }

    HMODULE module;
    GetClassObjectFn getClassObject = nullptr;
    NoArgumentFn canUnloadNow = nullptr;
    NoArgumentFn registerServer = nullptr;
    NoArgumentFn unregisterServer = nullptr;

private:
    void* Find(const char* name) { return reinterpret_cast<void*>(GetProcAddress(module, name)); }
};

// The server's full Windows path, as registration writes it.
inline std::wstring ServerPath() {
    wchar_t full[MAX_PATH];
    // Widens the literal byte by byte, which suits ASCII paths; the - 1 leaves out its terminator.
    std::wstring given(HARKWAVE_SERVER_DLL, HARKWAVE_SERVER_DLL + sizeof(HARKWAVE_SERVER_DLL) - 1);
    DWORD n = GetFullPathNameW(given.c_str(), MAX_PATH, full, nullptr);
    return std::wstring(full, n);
}

#endif
