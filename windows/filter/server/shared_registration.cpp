/*
 * Looks up and removes the registry keys that the two server bitnesses share, naming the view in
 * the access flags each time a key is opened.
 */
#include "windows/filter/server/shared_registration.h"

#include <cwchar>

#include "windows/framework/registration.h"
#include "windows/framework/registry_key.h"
#include "harkwave/harkwave.h"

bool OtherBitnessRegistered() {
    wchar_t classKey[64];
    if (!ClassKeyName(CLSID_AudioAnalysisFilter, classKey, 64)) return false;
    wchar_t path[128] = L"Software\\Classes\\";
    wcscat_s(path, classKey);
    wcscat_s(path, L"\\InprocServer32");
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        RegKey key;
        if (RegOpenKeyExW(root, path, 0, KEY_READ | kOtherRegistryView, key.Out()) == ERROR_SUCCESS) return true;
    }
    return false;
}

// RegDeleteTreeW takes no view flag, so the parent is opened in the wanted view and the delete
// runs relative to that handle. A missing parent counts as success too.
LONG DeleteKeyTreeInView(HKEY root, const wchar_t* parent, const wchar_t* name, REGSAM view) {
    RegKey key;
    LONG e = RegOpenKeyExW(root, parent, 0, DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | KEY_SET_VALUE | view,
                           key.Out());
    if (e == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
    if (e != ERROR_SUCCESS) return e;
    e = RegDeleteTreeW(key.Get(), name);
    return e == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : e;
}
