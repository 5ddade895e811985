// Registration through the system's own regsvr32, read back from the registry
// and through the filter mapper, and creation by class identifier afterwards.
// Every test leaves the server unregistered.
#include <gtest/gtest.h>

#include <windows.h>
#include <objbase.h>
#include <oaidl.h>
#include <strmif.h>
#include <uuids.h>

#include <string>
#include <thread>
#include <vector>

#include "harkwave/harkwave.h"
#include "harkwave_automation.h"
#include "harkwave_results.h"
#include "tests/windows/server/server_module.h"

namespace {

// Registers the real DLL, mostly through a child process, then reads the result back here by
// registry reads, mapper enumeration, type library loading and COM activation. The fixture
// unregisters before and after its tests, so each starts without the class key and calls
// RunRegsvr32(false) once it needs the server. The one test outside the fixture calls the DLL's
// own entry points and undoes its registration itself. All of them change the same registry keys,
// so they must not run at the same time. The last test hands an interface to a second apartment
// while this thread pumps messages.
const wchar_t kClassKey[] = L"CLSID\\{5E2A7C41-93D0-4B6F-A812-C4F07D3E9B25}";
// Where the filter mapper keeps the filters of its default category.
const wchar_t kMapperEntry[] =
    L"CLSID\\{083863F1-70DE-11d0-BD40-00A0C911CE86}\\Instance\\{5E2A7C41-93D0-4B6F-A812-C4F07D3E9B25}";

// Runs regsvr32 quietly on the server; its exit code.
DWORD RunRegsvr32(bool unregister) {
    // /s keeps regsvr32 from showing a result box, which would hold up the endless wait below. The
    // path is quoted because it may contain spaces.
    std::wstring command = L"regsvr32.exe /s ";
    if (unregister) command += L"/u ";
    command += L"\"" + ServerPath() + L"\"";
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
    // literal. A failed start returns 0xFFFFFFFF, which no test takes for the success code 0.
    if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return 0xFFFFFFFF;
    // The exit code is final only once the process has ended; before that GetExitCodeProcess
    // reports STILL_ACTIVE.
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0xFFFFFFFF;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

bool KeyExists(const wchar_t* name) {
    // Failing to open the key for whatever reason counts as absent.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, name, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

// A string value under HKEY_CLASSES_ROOT; "<missing>" when absent.
std::wstring StringValue(const std::wstring& key, const wchar_t* value) {
    // Holds 1024 characters, but the size goes in as bytes. A longer value makes the read fail and
    // comes back as "<missing>" too. A null value name reads the key's default value.
    wchar_t data[1024];
    DWORD bytes = sizeof(data);
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), value, RRF_RT_REG_SZ, nullptr, data, &bytes) != ERROR_SUCCESS)
        return L"<missing>";
    // RegGetValueW guarantees the terminator for REG_SZ, so the buffer can be used as a string
    // directly.
    return data;
}

// Converts character by character, so only ASCII comes through intact. That is enough for the
// literals compared here, and the test output stays readable.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// The filters the mapper lists with our class identifier, and the friendly
// name of the last one.
int MapperEntries(std::wstring* friendlyName) {
    // A mapper or enumeration failure returns -1, so a test that expects 0 entries cannot pass
    // merely because the query failed.
    IFilterMapper2* mapper = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                                reinterpret_cast<void**>(&mapper))))
        return -1;
    IEnumMoniker* monikers = nullptr;
    // The merit is a lower bound. The filter is registered with MERIT_DO_NOT_USE, so a higher
    // bound here would hide it; the pin and type conditions are left open.
    HRESULT hr = mapper->EnumMatchingFilters(&monikers, 0, FALSE, MERIT_DO_NOT_USE, FALSE, 0, nullptr, nullptr,
                                             nullptr, FALSE, FALSE, 0, nullptr, nullptr, nullptr);
    mapper->Release();
    if (FAILED(hr) || !monikers) return -1;
    int found = 0;
    IMoniker* moniker = nullptr;
    while (monikers->Next(1, &moniker, nullptr) == S_OK) {
        IPropertyBag* bag = nullptr;
        // An entry that gives no property bag is skipped; the count goes on with the next one.
        if (SUCCEEDED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, reinterpret_cast<void**>(&bag)))) {
            VARIANT clsid, name;
            // Both are cleared below even when a read failed or was never tried, so they need a
            // valid empty state first.
            VariantInit(&clsid);
            VariantInit(&name);
            CLSID value = CLSID_NULL;
            // The mapper hands out the identifier as text. Parsing it before comparing makes
            // letter case irrelevant.
            if (SUCCEEDED(bag->Read(L"CLSID", &clsid, nullptr)) && clsid.vt == VT_BSTR &&
                SUCCEEDED(CLSIDFromString(clsid.bstrVal, &value)) && IsEqualCLSID(value, CLSID_AudioAnalysisFilter)) {
                ++found;
                // A null friendlyName means count only. The assignment copies the text before
                // VariantClear frees it.
                if (friendlyName && SUCCEEDED(bag->Read(L"FriendlyName", &name, nullptr)) && name.vt == VT_BSTR)
                    *friendlyName = name.bstrVal;
            }
            VariantClear(&clsid);
            VariantClear(&name);
            bag->Release();
        }
        moniker->Release();
    }
    monikers->Release();
    return found;
}

// The head of the mapper's FilterData record: version, merit, pin count.
bool FilterDataHead(DWORD head[3]) {
    // A record that doesn't fit makes the read fail. One shorter than 12 bytes, three DWORDs, is
    // refused because head could not be filled.
    BYTE data[4096];
    DWORD bytes = sizeof(data);
    if (RegGetValueW(HKEY_CLASSES_ROOT, kMapperEntry, L"FilterData", RRF_RT_REG_BINARY, nullptr, data, &bytes) !=
            ERROR_SUCCESS ||
        bytes < 12)
        return false;
    memcpy(head, data, 12);
    return true;
}

class Registration : public ::testing::Test {
protected:
    void SetUp() override {
        // Puts the test thread in a single-threaded apartment, which the marshalling test relies
        // on.
        ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
        // Clears what an interrupted run may have left. It also requires that unregistering
        // succeeds when nothing is registered.
        ASSERT_EQ(RunRegsvr32(true), 0u);
    }
    void TearDown() override {
        // Runs even after an ASSERT has ended the test early. EXPECT, not ASSERT, so that
        // CoUninitialize is still reached.
        EXPECT_EQ(RunRegsvr32(true), 0u);
        CoUninitialize();
    }
};

TEST_F(Registration, WritesTheClassKeys) {
    ASSERT_EQ(RunRegsvr32(false), 0u);
    const std::wstring key = kClassKey;
    EXPECT_EQ(Narrow(StringValue(key, nullptr)), "Harkwave");
    // Compares the paths without regard to case, as Windows file names may come back in different
    // case.
    EXPECT_EQ(CompareStringOrdinal(StringValue(key + L"\\InprocServer32", nullptr).c_str(), -1,
                                   ServerPath().c_str(), -1, TRUE),
              CSTR_EQUAL)
        << Narrow(StringValue(key + L"\\InprocServer32", nullptr)) << " vs " << Narrow(ServerPath());
    EXPECT_EQ(Narrow(StringValue(key + L"\\InprocServer32", L"ThreadingModel")), "Both");
}

TEST_F(Registration, EntersTheFilterInTheMapper) {
    ASSERT_EQ(RunRegsvr32(false), 0u);
    std::wstring name;
    EXPECT_EQ(MapperEntries(&name), 1);
    EXPECT_EQ(Narrow(name), "Harkwave");
    DWORD head[3] = {};
    // Asserted because head stays zero when the read fails. head[1] is the merit and head[2] the
    // pin count; head[0] is not checked.
    ASSERT_TRUE(FilterDataHead(head));
    EXPECT_EQ(head[1], static_cast<DWORD>(MERIT_DO_NOT_USE));
    EXPECT_EQ(head[2], 1u) << "one pin";
}

TEST_F(Registration, RegisteringTwiceLeavesOneMapperEntry) {
    ASSERT_EQ(RunRegsvr32(false), 0u);
    ASSERT_EQ(RunRegsvr32(false), 0u);
    EXPECT_EQ(MapperEntries(nullptr), 1);
    EXPECT_TRUE(KeyExists(kClassKey));
}

TEST_F(Registration, UnregisteringRemovesMapperEntryAndClassKey) {
    ASSERT_EQ(RunRegsvr32(false), 0u);
    // Both keys must be there first, otherwise their absence afterwards would prove nothing.
    ASSERT_TRUE(KeyExists(kClassKey));
    ASSERT_TRUE(KeyExists(kMapperEntry));
    ASSERT_EQ(RunRegsvr32(true), 0u);
    EXPECT_FALSE(KeyExists(kClassKey));
    EXPECT_FALSE(KeyExists(kMapperEntry));
    EXPECT_EQ(MapperEntries(nullptr), 0);
    // Nothing left to remove is still a successful unregistration.
    EXPECT_EQ(RunRegsvr32(true), 0u);
}

TEST_F(Registration, UnregisteringRemovesSubkeysAddedByOthers) {
    ASSERT_EQ(RunRegsvr32(false), 0u);
    // RegDeleteKeyW refuses a key that has subkeys, so unregistering has to remove the whole tree.
    // RegCreateKeyExW makes missing parents as well: this one call creates Extra and Deeper.
    const std::wstring deep = std::wstring(kClassKey) + L"\\InprocServer32\\Extra\\Deeper";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, deep.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    // A second branch, beside InprocServer32. RegCreateKeyExW opens the key if registration has
    // already written it.
    const std::wstring side = std::wstring(kClassKey) + L"\\ProgID";
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, side.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(RunRegsvr32(true), 0u);
    EXPECT_FALSE(KeyExists(kClassKey));
}

TEST_F(Registration, ClassIsCreatedByItsIdentifierOnlyWhileRegistered) {
    IBaseFilter* filter = nullptr;
    // Creation has to fail first, which shows that the later success comes from the registration.
    EXPECT_EQ(CoCreateInstance(CLSID_AudioAnalysisFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&filter)),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(filter, nullptr);

    ASSERT_EQ(RunRegsvr32(false), 0u);
    ASSERT_EQ(CoCreateInstance(CLSID_AudioAnalysisFilter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                               reinterpret_cast<void**>(&filter)),
              S_OK);
    EXPECT_NE(GetModuleHandleW(L"harkwave.dll"), nullptr) << "COM loaded the registered server";
    IPin* pin = nullptr;
    EXPECT_EQ(filter->FindPin(L"Input", &pin), S_OK);
    if (pin) pin->Release();
    IAudioAnalysisControl* control = nullptr;
    ASSERT_EQ(filter->QueryInterface(IID_IAudioAnalysisControl, reinterpret_cast<void**>(&control)), S_OK);
    // A real call, to show that the interface answers and not only that it can be queried.
    EXPECT_EQ(control->ResetAnalysis(), S_OK);
    control->Release();
    filter->Release();
}

// Scripts create the filter by name: both ProgIDs name the class, the
// version-independent one names the other as its current version, the class
// key names both; all of it goes with the server.
TEST_F(Registration, RegistersBothProgIdsAndRemovesThem) {
    ASSERT_EQ(RunRegsvr32(false), 0u);
    for (const wchar_t* name : {L"Harkwave.AudioAnalysisFilter.1", L"Harkwave.AudioAnalysisFilter"}) {
        CLSID found = {};
        EXPECT_EQ(CLSIDFromProgID(name, &found), S_OK) << Narrow(name);
        EXPECT_TRUE(IsEqualCLSID(found, CLSID_AudioAnalysisFilter)) << Narrow(name);
    }
    EXPECT_EQ(Narrow(StringValue(L"Harkwave.AudioAnalysisFilter\\CurVer", nullptr)), "Harkwave.AudioAnalysisFilter.1");
    const std::wstring key = std::wstring(kClassKey) + L"\\";
    EXPECT_EQ(Narrow(StringValue(key + L"ProgID", nullptr)), "Harkwave.AudioAnalysisFilter.1");
    EXPECT_EQ(Narrow(StringValue(key + L"VersionIndependentProgID", nullptr)), "Harkwave.AudioAnalysisFilter");
    EXPECT_EQ(Narrow(StringValue(key + L"TypeLib", nullptr)), "{A60405F6-F833-4E03-97F4-ACF0556B8EC4}");
    // The lookup from class to name gives the versioned ProgID. COM allocates the string and the
    // caller frees it.
    LPOLESTR progId = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(CLSID_AudioAnalysisFilter, &progId), S_OK);
    EXPECT_EQ(std::wstring(progId), L"Harkwave.AudioAnalysisFilter.1");
    CoTaskMemFree(progId);

    // Unregisters here and not just in TearDown, so that the removal can be checked.
    ASSERT_EQ(RunRegsvr32(true), 0u);
    EXPECT_FALSE(KeyExists(L"Harkwave.AudioAnalysisFilter.1"));
    EXPECT_FALSE(KeyExists(L"Harkwave.AudioAnalysisFilter"));
}

TEST(RegistrationEntry, RegistersFromInsideTheProcessToo) {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    {
        // The inner block unloads the DLL before COM is shut down on this thread.
        ServerModule server;
        ASSERT_TRUE(server.Loaded());
        EXPECT_EQ(server.registerServer(), S_OK);
        EXPECT_EQ(MapperEntries(nullptr), 1);
        EXPECT_EQ(server.unregisterServer(), S_OK);
        EXPECT_FALSE(KeyExists(kClassKey));
        EXPECT_EQ(MapperEntries(nullptr), 0);
    }
    CoUninitialize();
}

}  // namespace

namespace {

struct InterfaceDescription {
    IID iid;
    // Whether the type library must flag the interface as oleautomation, which the system's type
    // library marshaller requires.
    bool automation;
    std::vector<std::wstring> methods;  // in table order, after IUnknown's three
};

std::vector<InterfaceDescription> Described() {
    std::vector<InterfaceDescription> all;
    InterfaceDescription sink{IID_IAnalysisResultSink, true, {}};
    // Reserved1 to Reserved11 take indexes 0 to 10, so AddResult must be at index 11.
    for (int i = 1; i <= 11; ++i) sink.methods.push_back(L"Reserved" + std::to_wstring(i));
    sink.methods.push_back(L"AddResult");
    all.push_back(sink);
    all.push_back({IID_IAudioAnalysisControl,
                   false,
                   {L"SetName", L"GetName", L"OpenResultFile", L"ReportResults", L"GetLastSegment",
                    L"GetSecondResults", L"SetTimeRange", L"GetTimeRange", L"CommitSegment", L"ResetAnalysis",
                    L"GetLastSampleTime", L"SetResultSink"}});
    all.push_back({__uuidof(IAudioAnalysisResults),
                   true,
                   {L"GetSecondCount", L"GetSecond", L"GetSegmentCount", L"GetSegment", L"GetSegmentSecond",
                    L"GetTimeRange", L"GetLastSampleTime", L"GetReport"}});
    return all;
}

TEST_F(Registration, RegistersTheEmbeddedTypeLibraryAndRemovesItAgain) {
    ASSERT_EQ(RunRegsvr32(false), 0u);
    ITypeLib* library = nullptr;
    ASSERT_EQ(LoadRegTypeLib(LIBID_HarkwaveLib, 1, 0, LOCALE_NEUTRAL, &library), S_OK);
    BSTR registeredPath = nullptr;
    ASSERT_EQ(QueryPathOfRegTypeLib(LIBID_HarkwaveLib, 1, 0, LOCALE_NEUTRAL, &registeredPath), S_OK);
    // Wine writes the path in its long form (\\?\ before it); the same file.
    std::wstring registered = registeredPath;
    // rfind from position 0 can match only at the start, so this is a prefix test; the prefix is
    // four characters long.
    if (registered.rfind(L"\\\\?\\", 0) == 0) registered.erase(0, 4);
    EXPECT_EQ(CompareStringOrdinal(registered.c_str(), -1, ServerPath().c_str(), -1, TRUE), CSTR_EQUAL)
        << Narrow(registeredPath);
    SysFreeString(registeredPath);

    for (const InterfaceDescription& d : Described()) {
        // Names the interface in failure messages by its last method.
        SCOPED_TRACE(Narrow(d.methods.back()));
        ITypeInfo* info = nullptr;
        ASSERT_EQ(library->GetTypeInfoOfGuid(d.iid, &info), S_OK);
        TYPEATTR* attributes = nullptr;
        ASSERT_EQ(info->GetTypeAttr(&attributes), S_OK);
        EXPECT_EQ(attributes->typekind, TKIND_INTERFACE);
        EXPECT_EQ((attributes->wTypeFlags & TYPEFLAG_FOLEAUTOMATION) != 0, d.automation);
        // Must hold before the loop, which asks for a function description for each expected
        // method.
        ASSERT_EQ(attributes->cFuncs, d.methods.size());
        info->ReleaseTypeAttr(attributes);
        // The offset counts IUnknown's three entries first: AddResult, at j = 11, is at (3 + 11) *
        // 8 = 112 bytes in a 64-bit build and at 56 in a 32-bit one.
        for (UINT j = 0; j < d.methods.size(); ++j) {
            FUNCDESC* function = nullptr;
            ASSERT_EQ(info->GetFuncDesc(j, &function), S_OK);
            // The entry each method has in the table hosts call through.
            EXPECT_EQ(function->oVft, static_cast<SHORT>((3 + j) * sizeof(void*))) << j;
            BSTR name = nullptr;
            UINT names = 0;
            // Room for one name returns the method's own name without its parameters.
            ASSERT_EQ(info->GetNames(function->memid, &name, 1, &names), S_OK);
            EXPECT_EQ(std::wstring(name), d.methods[j]);
            SysFreeString(name);
            info->ReleaseFuncDesc(function);
        }
        info->Release();
    }
    ITypeInfo* filterClass = nullptr;
    ASSERT_EQ(library->GetTypeInfoOfGuid(CLSID_AudioAnalysisFilter, &filterClass), S_OK);
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(filterClass->GetTypeAttr(&attributes), S_OK);
    EXPECT_EQ(attributes->typekind, TKIND_COCLASS);
    // The results interface (the default), the control interface and the
    // automation interface, in that order.
    ASSERT_EQ(attributes->cImplTypes, 3);
    filterClass->ReleaseTypeAttr(attributes);
    HREFTYPE third = 0;
    ITypeInfo* automation = nullptr;
    // Index 2 is the third interface, counted from zero. The call yields only a reference, which
    // GetRefTypeInfo turns into a type description.
    ASSERT_EQ(filterClass->GetRefTypeOfImplType(2, &third), S_OK);
    ASSERT_EQ(filterClass->GetRefTypeInfo(third, &automation), S_OK);
    ASSERT_EQ(automation->GetTypeAttr(&attributes), S_OK);
    EXPECT_TRUE(IsEqualGUID(attributes->guid, __uuidof(IAudioAnalysisAutomation)));
    EXPECT_NE(attributes->wTypeFlags & TYPEFLAG_FDUAL, 0);
    automation->ReleaseTypeAttr(attributes);
    automation->Release();
    filterClass->Release();
    library->Release();

    ASSERT_EQ(RunRegsvr32(true), 0u);
    // The old pointer has been released; without this reset a failed load could leave it in place
    // to be released again below.
    library = nullptr;
    EXPECT_TRUE(FAILED(LoadRegTypeLib(LIBID_HarkwaveLib, 1, 0, LOCALE_NEUTRAL, &library)));
    if (library) library->Release();
}

}  // namespace

namespace {

// Runs `work` on a thread of the multi-threaded apartment while this (single-
// threaded) apartment's thread serves the calls that come to it.
template <typename Work>
void OnAnotherApartment(Work work) {
    // Manual reset, because the event is waited on repeatedly: an automatic one would be used up
    // by the loop's wait and the check after it would fail.
    HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(done, nullptr);
    std::thread thread([&] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        work();
        CoUninitialize();
        // Signalled only after CoUninitialize, so this apartment keeps serving calls while the
        // other one shuts down.
        SetEvent(done);
    });
    // Gives up pumping after 30 seconds. The unsigned difference survives the counter's
    // wraparound: from 0xFFFFFF00 to 0x00000100 gives 0x200, or 512 ms.
    const DWORD start = GetTickCount();
    while (WaitForSingleObject(done, 0) != WAIT_OBJECT_0 && GetTickCount() - start < 30000) {
        // Returns on the event, on a message or after 100 ms. Which one doesn't matter, since the
        // loop checks for both.
        MsgWaitForMultipleObjects(1, &done, FALSE, 100, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    }
    EXPECT_EQ(WaitForSingleObject(done, 0), WAIT_OBJECT_0);
    thread.join();
    CloseHandle(done);
}

TEST_F(Registration, TheResultsInterfaceIsMarshalledToAnotherApartmentThroughTheTypeLibrary) {
    ASSERT_EQ(RunRegsvr32(false), 0u);
    IAudioAnalysisResults* results = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_AudioAnalysisFilter, nullptr, CLSCTX_INPROC_SERVER,
                               __uuidof(IAudioAnalysisResults), reinterpret_cast<void**>(&results)),
              S_OK);
    IStream* stream = nullptr;
    ASSERT_EQ(CoMarshalInterThreadInterfaceInStream(__uuidof(IAudioAnalysisResults), results, &stream), S_OK);
    // Start values that no successful call leaves behind, so work that stops early or never runs
    // shows up in the checks below.
    HRESULT unmarshalled = E_UNEXPECTED, counted = E_UNEXPECTED, reported = E_UNEXPECTED;
    LONG count = -1;
    bool proxy = false;
    ULONG elements = 99;
    OnAnotherApartment([&] {
        IAudioAnalysisResults* remote = nullptr;
        // Uses up the stream, so it is not released anywhere else.
        unmarshalled = CoGetInterfaceAndReleaseStream(stream, __uuidof(IAudioAnalysisResults),
                                                      reinterpret_cast<void**>(&remote));
        if (FAILED(unmarshalled)) return;
        // An equal pointer would mean a direct call, with no marshalling tested.
        proxy = remote != results;
        counted = remote->GetSegmentCount(&count);
        SAFEARRAY* times = nullptr;
        SAFEARRAY* values = nullptr;
        reported = remote->GetReport(&times, &values);
        // The arrays returned belong to the caller, which must destroy them.
        if (times) {
            elements = times->rgsabound[0].cElements;
            SafeArrayDestroy(times);
        }
        if (values) SafeArrayDestroy(values);
        // The proxy belongs to this apartment and has to go before the thread calls
        // CoUninitialize.
        remote->Release();
    });
    EXPECT_EQ(unmarshalled, S_OK);
    EXPECT_TRUE(proxy);
    EXPECT_EQ(counted, S_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(reported, S_OK);
    EXPECT_EQ(elements, 0u);  // no type accepted yet: an empty report
    results->Release();
}

}  // namespace
