/*
 * Writes and removes the registry names that lead from text to the filter's class, and the class
 * key's entries that lead back to them and to the type library. Registration stops at the first
 * error and leaves in place what it has written; removal carries on past errors and returns the
 * first one.
 */
#include "windows/filter/server/prog_id.h"

#include "windows/filter/server/shared_registration.h"
#include "windows/filter/server/type_library.h"
#include "windows/framework/registration.h"
#include "windows/framework/registry_key.h"
#include "harkwave/harkwave.h"

const wchar_t kFilterProgId[] = L"Harkwave.AudioAnalysisFilter.1";
const wchar_t kFilterIndependentProgId[] = L"Harkwave.AudioAnalysisFilter";

namespace {

HRESULT SystemError(LONG e) { return e == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(e)); }

// key (default value: the filter's name), key\CLSID, and key\CurVer when given.
LONG WriteProgId(const wchar_t* name, const wchar_t* classId, const wchar_t* currentVersion) {
    RegKey key;
    LONG e = RegCreateKeyExW(HKEY_CLASSES_ROOT, name, 0, nullptr, 0, KEY_WRITE, nullptr, key.Out(), nullptr);
    if (e == ERROR_SUCCESS) e = SetString(key.Get(), nullptr, L"Harkwave");
    RegKey clsid;
    if (e == ERROR_SUCCESS) e = RegCreateKeyExW(key.Get(), L"CLSID", 0, nullptr, 0, KEY_WRITE, nullptr, clsid.Out(), nullptr);
    if (e == ERROR_SUCCESS) e = SetString(clsid.Get(), nullptr, classId);
    // The versioned name passes null and is complete here; the independent name goes on to point
    // at the versioned one.
    if (e != ERROR_SUCCESS || !currentVersion) return e;
    RegKey version;
    e = RegCreateKeyExW(key.Get(), L"CurVer", 0, nullptr, 0, KEY_WRITE, nullptr, version.Out(), nullptr);
    if (e == ERROR_SUCCESS) e = SetString(version.Get(), nullptr, currentVersion);
    return e;
}

// classKey\name with its default value.
LONG WriteSubkey(HKEY classKey, const wchar_t* name, const wchar_t* text) {
    RegKey key;
    LONG e = RegCreateKeyExW(classKey, name, 0, nullptr, 0, KEY_WRITE, nullptr, key.Out(), nullptr);
    if (e == ERROR_SUCCESS) e = SetString(key.Get(), nullptr, text);
    return e;
}

}  // namespace

HRESULT RegisterServerProgId() {
    wchar_t classKeyName[64];
    if (!ClassKeyName(CLSID_AudioAnalysisFilter, classKeyName, 64)) return E_FAIL;
    const wchar_t* classId = classKeyName + 6;  // after "CLSID\"
    wchar_t library[40];
    // A GUID's text takes 38 characters and a terminator, 39 in all, so 40 suffice.
    if (StringFromGUID2(kHarkwaveTypeLibrary, library, 40) == 0) return E_FAIL;

    LONG e = WriteProgId(kFilterProgId, classId, nullptr);
    // Written second, so that CurVer names a key that already exists.
    if (e == ERROR_SUCCESS) e = WriteProgId(kFilterIndependentProgId, classId, kFilterProgId);
    RegKey classKey;
    // Opens without creating: the class key must have been registered before, or this fails with
    // both names already written.
    if (e == ERROR_SUCCESS) e = RegOpenKeyExW(HKEY_CLASSES_ROOT, classKeyName, 0, KEY_WRITE, classKey.Out());
    if (e == ERROR_SUCCESS) e = WriteSubkey(classKey.Get(), L"ProgID", kFilterProgId);
    if (e == ERROR_SUCCESS) e = WriteSubkey(classKey.Get(), L"VersionIndependentProgID", kFilterIndependentProgId);
    if (e == ERROR_SUCCESS) e = WriteSubkey(classKey.Get(), L"TypeLib", library);
    if (e == ERROR_SUCCESS) e = WriteSubkey(classKey.Get(), L"Version", L"1.0");
    return SystemError(e);
}

HRESULT UnregisterServerProgId(bool otherBitnessRegistered) {
    // Both bitnesses share these names, so they stay while the other one is still registered, and
    // that counts as success.
    if (otherBitnessRegistered) return S_OK;
    LONG first = ERROR_SUCCESS;
    for (const wchar_t* name : {kFilterProgId, kFilterIndependentProgId}) {
        for (REGSAM view : {static_cast<REGSAM>(0), kOtherRegistryView}) {
            const LONG e = DeleteKeyTreeInView(HKEY_CLASSES_ROOT, L"", name, view);
            // Keeps the earliest failure without ending the loops: if the second of the four
            // deletions fails, the last two still run and the second's error is returned.
            if (first == ERROR_SUCCESS) first = e;
        }
    }
    return SystemError(first);
}
