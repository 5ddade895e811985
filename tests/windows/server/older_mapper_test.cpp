// Registration's path for systems whose filter mapper offers only the older
// IFilterMapper interface, against Wine's own: the server's setup data goes in
// as a filter, its pin and the pin's type, is listed by the older enumeration,
// and unregistering takes it out again.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <strmif.h>
#include <uuids.h>

#include <string>

#include "windows/filter/server/server_templates.h"
#include "windows/framework/registration.h"
#include "harkwave/harkwave.h"

namespace {

const wchar_t kClassKey[] = L"CLSID\\{5E2A7C41-93D0-4B6F-A812-C4F07D3E9B25}";

// Entries the older enumeration lists with our class identifier, and the
// name of the last one.
int OlderEntries(IFilterMapper* mapper, std::wstring* name) {
    IEnumRegFilters* filters = nullptr;
    if (FAILED(mapper->EnumMatchingFilters(&filters, MERIT_DO_NOT_USE, FALSE, GUID_NULL, GUID_NULL, FALSE, FALSE,
                                           GUID_NULL, GUID_NULL)) ||
        !filters)
        return -1;
    int found = 0;
    REGFILTER* filter = nullptr;
    ULONG fetched = 0;
    while (filters->Next(1, &filter, &fetched) == S_OK && fetched == 1) {
        if (IsEqualCLSID(filter->Clsid, CLSID_AudioAnalysisFilter)) {
            ++found;
            if (name && filter->Name) *name = filter->Name;
        }
        CoTaskMemFree(filter);
    }
    filters->Release();
    return found;
}

bool KeyExists(const std::wstring& name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, name.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

class OlderMapper : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_FilterMapper, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper,
                                               reinterpret_cast<void**>(&mapper))));
        ASSERT_EQ(serverTemplateCount, 1);
        ASSERT_NE(serverTemplates[0].setupData, nullptr);
        // Registration writes the class key before the mapper entry; the older
        // enumeration names a filter by the key's default value.
        const std::wstring name = serverTemplates[0].name;
        ASSERT_EQ(RegSetValueW(HKEY_CLASSES_ROOT, kClassKey, REG_SZ, name.c_str(),
                               static_cast<DWORD>(sizeof(wchar_t) * name.size())),
                  ERROR_SUCCESS);
    }
    void TearDown() override {
        if (mapper) {
            EXPECT_EQ(MapFilterSetup(mapper, *serverTemplates[0].setupData, FALSE), S_OK);
            mapper->Release();
        }
        // The older mapper keeps the merit in the class key: leave no trace.
        RegDeleteTreeW(HKEY_CLASSES_ROOT, kClassKey);
        CoUninitialize();
    }
    IFilterMapper* mapper = nullptr;
};

TEST_F(OlderMapper, EntersTheFilterItsPinAndItsTypeAndTakesThemOutAgain) {
    const AMOVIESETUP_FILTER& setup = *serverTemplates[0].setupData;
    // Nothing there yet: removing counts as success.
    EXPECT_EQ(MapFilterSetup(mapper, setup, FALSE), S_OK);
    EXPECT_EQ(OlderEntries(mapper, nullptr), 0);

    ASSERT_EQ(MapFilterSetup(mapper, setup, TRUE), S_OK);
    std::wstring name;
    EXPECT_EQ(OlderEntries(mapper, &name), 1);
    EXPECT_EQ(name, std::wstring(setup.strName));
    const std::wstring pin = std::wstring(kClassKey) + L"\\Pins\\" + setup.lpPin[0].strName;
    EXPECT_TRUE(KeyExists(pin));
    EXPECT_TRUE(KeyExists(pin + L"\\Types"));

    // Registering again replaces the entry.
    ASSERT_EQ(MapFilterSetup(mapper, setup, TRUE), S_OK);
    EXPECT_EQ(OlderEntries(mapper, nullptr), 1);

    EXPECT_EQ(MapFilterSetup(mapper, setup, FALSE), S_OK);
    EXPECT_EQ(OlderEntries(mapper, nullptr), 0);
    EXPECT_FALSE(KeyExists(pin));
}

}  // namespace
