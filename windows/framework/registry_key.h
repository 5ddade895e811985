// A registry key handle owned by its object (closed when the object goes),
// and the writing of a string value.
#ifndef HARKWAVE_WINDOWS_FRAMEWORK_REGISTRY_KEY_H
#define HARKWAVE_WINDOWS_FRAMEWORK_REGISTRY_KEY_H

#include <windows.h>

#include <cwchar>

class RegKey {
public:
    RegKey() = default;
    ~RegKey() {
        if (key) RegCloseKey(key);
    }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;
    HKEY* Out() { return &key; }
    HKEY Get() const { return key; }

private:
    HKEY key = nullptr;
};

// Sets a REG_SZ value (valueName null: the key's default value).
inline LONG SetString(HKEY key, const wchar_t* valueName, const wchar_t* text) {
    const DWORD bytes = static_cast<DWORD>((std::wcslen(text) + 1) * sizeof(wchar_t));
    return RegSetValueExW(key, valueName, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), bytes);
}

#endif
