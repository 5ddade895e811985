// Registration lands in the registry view of the server's own bitness: a 64-bit
// harkwave.dll under the native 64-bit view, a 32-bit one under the 32-bit view
// (WOW6432Node), never in the other, where a host of the other bitness would
// find a DLL it cannot load. The registered file is of this program's machine
// type, and the class is created through the registration.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <strmif.h>

#include <string>

#include "harkwave/harkwave.h"
#include "tests/windows/server/server_module.h"

namespace {

const wchar_t kServerKey[] = L"Software\\Classes\\CLSID\\{5E2A7C41-93D0-4B6F-A812-C4F07D3E9B25}\\InprocServer32";

constexpr bool k64Bit = sizeof(void*) == 8;
constexpr REGSAM kOwnView = k64Bit ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
constexpr REGSAM kOtherView = k64Bit ? KEY_WOW64_32KEY : KEY_WOW64_64KEY;

// The server's path registered in one view; empty when the key is absent there.
std::wstring RegisteredPath(REGSAM view) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kServerKey, 0, KEY_READ | view, &key) != ERROR_SUCCESS) return L"";
    wchar_t data[1024] = {};
    DWORD bytes = sizeof(data) - sizeof(wchar_t);
    DWORD type = 0;
    const LONG status = RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data), &bytes);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return L"<unreadable>";
    return data;
}

// The machine field of a PE file's header, 0 when it cannot be read.
WORD MachineOf(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    IMAGE_DOS_HEADER dos = {};
    IMAGE_FILE_HEADER header = {};
    DWORD read = 0;
    DWORD signature = 0;
    WORD machine = 0;
    if (ReadFile(file, &dos, sizeof(dos), &read, nullptr) && read == sizeof(dos) && dos.e_magic == IMAGE_DOS_SIGNATURE &&
        SetFilePointer(file, dos.e_lfanew, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
        ReadFile(file, &signature, sizeof(signature), &read, nullptr) && signature == IMAGE_NT_SIGNATURE &&
        ReadFile(file, &header, sizeof(header), &read, nullptr) && read == sizeof(header))
        machine = header.Machine;
    CloseHandle(file);
    return machine;
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST(RegistryView, TheServerRegistersInTheViewOfItsOwnBitnessOnly) {
    ServerModule server;
    ASSERT_TRUE(server.Loaded()) << "cannot load " << HARKWAVE_SERVER_DLL;
    ASSERT_EQ(server.registerServer(), S_OK);

    const std::wstring own = RegisteredPath(kOwnView);
    const std::wstring other = RegisteredPath(kOtherView);
    EXPECT_EQ(Narrow(own), Narrow(ServerPath()));
    EXPECT_EQ(Narrow(other), "") << "registered in the other bitness's view too";
    EXPECT_EQ(MachineOf(own), k64Bit ? IMAGE_FILE_MACHINE_AMD64 : IMAGE_FILE_MACHINE_I386);

    // A host of this bitness creates the class through that registration.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    IBaseFilter* filter = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_AudioAnalysisFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&filter)),
              S_OK);
    if (filter) filter->Release();
    CoUninitialize();

    ASSERT_EQ(server.unregisterServer(), S_OK);
    EXPECT_EQ(Narrow(RegisteredPath(kOwnView)), "");
    EXPECT_EQ(Narrow(RegisteredPath(kOtherView)), "");
}

}  // namespace
