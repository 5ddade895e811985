// The server's entry points as a host meets them: DllGetClassObject, the class
// factory's CreateInstance and LockServer, and DllCanUnloadNow.
#include <gtest/gtest.h>

#include <windows.h>
#include <strmif.h>
#include <uuids.h>

#include "harkwave/harkwave.h"
#include "tests/windows/server/server_module.h"

namespace {

// Drives the server's exports through ServerModule and judges object lifetimes by the counts that
// Release returns and by DllCanUnloadNow. The suite loads the server once, so its object and lock
// counts carry over from test to test, and SetUp refuses to start a test while something is still
// alive. Tests usually take a factory from Factory, create a filter with it and release both. Out
// pointers are often preset to kGarbage, so that a null afterwards proves the server wrote it.
void* const kGarbage = reinterpret_cast<void*>(0xDEADBEEF);

// {0B8C7F0E-5D46-4E0A-9C3B-6E21A4D7F913}: no class of ours.
const CLSID kOtherClass = {0x0B8C7F0E, 0x5D46, 0x4E0A, {0x9C, 0x3B, 0x6E, 0x21, 0xA4, 0xD7, 0xF9, 0x13}};

// An outer object that counts the references the inner object passes to it.
struct CountingOuter : IUnknown {
    // The one reference is the test's own, so 2 means that the inner object's interfaces hold one.
    LONG refs = 1;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        // Refusing every interface keeps the outer object from handing out anything of the inner
        // one.
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs); }
    // Nothing is deleted at zero, as the tests keep this object on the stack.
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--refs); }
};

// Shares one loaded server between the tests. A test that leaks a reference or a lock shows up as
// a failure in the next test's SetUp.
class ServerEntry : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server = new ServerModule; }
    static void TearDownTestSuite() { delete server; }
    void SetUp() override {
        // A fatal failure in SetUp skips the test body, so no entry point is called when the DLL
        // did not load.
        ASSERT_TRUE(server->Loaded()) << "cannot load " << HARKWAVE_SERVER_DLL;
        // Every test starts and must end with nothing alive in the server.
        ASSERT_EQ(server->canUnloadNow(), S_OK);
    }

    // Gives the caller one reference to release. The check inside is not fatal, so the result can
    // be null after a failure.
    IClassFactory* Factory() {
        IClassFactory* factory = nullptr;
        EXPECT_EQ(server->getClassObject(CLSID_AudioAnalysisFilter, IID_IClassFactory,
                                         reinterpret_cast<void**>(&factory)),
                  S_OK);
        return factory;
    }

    static ServerModule* server;
};
ServerModule* ServerEntry::server = nullptr;

struct ClassObjectCase {
    const char* what;
    const CLSID* clsid;
    const IID* iid;
    HRESULT expected;
};

TEST_F(ServerEntry, GetClassObjectAnswersByClassAndInterface) {
    // The rows also fix which refusal wins. An interface that the factory lacks gives
    // E_NOINTERFACE even for an unknown class; the class decides only for IUnknown and
    // IClassFactory.
    const ClassObjectCase cases[] = {
        {"factory of the filter", &CLSID_AudioAnalysisFilter, &IID_IClassFactory, S_OK},
        {"IUnknown of the filter's factory", &CLSID_AudioAnalysisFilter, &IID_IUnknown, S_OK},
        {"factory of another class", &kOtherClass, &IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
        {"factory of the null class", &CLSID_NULL, &IID_IClassFactory, CLASS_E_CLASSNOTAVAILABLE},
        {"IUnknown of another class", &kOtherClass, &IID_IUnknown, CLASS_E_CLASSNOTAVAILABLE},
        {"filter interface from the class object", &CLSID_AudioAnalysisFilter, &IID_IBaseFilter, E_NOINTERFACE},
        {"control interface from the class object", &CLSID_AudioAnalysisFilter, &IID_IAudioAnalysisControl,
         E_NOINTERFACE},
        {"other interface, other class", &kOtherClass, &IID_IBaseFilter, E_NOINTERFACE},
        {"IClassFactory2", &CLSID_AudioAnalysisFilter, &IID_IClassFactory2, E_NOINTERFACE},
    };
    for (const auto& c : cases) {
        void* out = kGarbage;
        EXPECT_EQ(server->getClassObject(*c.clsid, *c.iid, &out), c.expected) << c.what;
        if (SUCCEEDED(c.expected)) {
            // Both asserts come before Release, which would crash on a null or garbage pointer.
            ASSERT_NE(out, nullptr) << c.what;
            ASSERT_NE(out, kGarbage) << c.what;
            // The cast holds for whichever interface was asked for, because a COM interface begins
            // with the IUnknown methods.
            static_cast<IUnknown*>(out)->Release();
        } else {
            EXPECT_EQ(out, nullptr) << c.what;
        }
    }
    EXPECT_EQ(server->canUnloadNow(), S_OK) << "every factory handed out was released";
}

TEST_F(ServerEntry, EachCallGivesANewFactoryWithOneReference) {
    IClassFactory* first = Factory();
    IClassFactory* second = Factory();
    ASSERT_TRUE(first && second);
    // Both factories are alive here, so different addresses prove different objects.
    EXPECT_NE(first, second);
    // An answer of 2 means that the factory was handed out with exactly one reference; the
    // releases then count down to 0.
    EXPECT_EQ(first->AddRef(), 2u);
    EXPECT_EQ(first->Release(), 1u);
    EXPECT_EQ(first->Release(), 0u);
    EXPECT_EQ(second->Release(), 0u);
}

TEST_F(ServerEntry, FactoryAnswersOnlyItsOwnInterfaces) {
    IClassFactory* factory = Factory();
    ASSERT_NE(factory, nullptr);
    void* out = kGarbage;
    EXPECT_EQ(factory->QueryInterface(IID_IBaseFilter, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    IUnknown* unknown = nullptr;
    ASSERT_EQ(factory->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    IUnknown* again = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&again)), S_OK);
    // Going to IUnknown and back must lead to the same object. Each successful query added a
    // reference, hence three releases.
    EXPECT_EQ(again, factory);
    again->Release();
    unknown->Release();
    factory->Release();
}

TEST_F(ServerEntry, CreateInstanceHandsOutTheFilterInterfaces) {
    IClassFactory* factory = Factory();
    ASSERT_NE(factory, nullptr);
    const IID* wanted[] = {&IID_IUnknown, &IID_IBaseFilter, &IID_IMediaFilter, &IID_IPersist,
                           &IID_IAudioAnalysisControl};
    for (const IID* iid : wanted) {
        IUnknown* object = nullptr;
        ASSERT_EQ(factory->CreateInstance(nullptr, *iid, reinterpret_cast<void**>(&object)), S_OK);
        ASSERT_NE(object, nullptr);
        // A reference left over from construction would make this 1 and keep the filter alive.
        EXPECT_EQ(object->Release(), 0u) << "the only reference is the caller's";
    }
    factory->Release();
}

TEST_F(ServerEntry, CreatedFilterWorks) {
    IClassFactory* factory = Factory();
    ASSERT_NE(factory, nullptr);
    IBaseFilter* filter = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter)), S_OK);
    // The filter has to work after its factory is gone, so the factory is released first.
    factory->Release();
    CLSID clsid = CLSID_NULL;
    EXPECT_EQ(filter->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_AudioAnalysisFilter));
    IPin* pin = nullptr;
    EXPECT_EQ(filter->FindPin(L"Input", &pin), S_OK);
    if (pin) pin->Release();
    IAudioAnalysisControl* control = nullptr;
    ASSERT_EQ(filter->QueryInterface(IID_IAudioAnalysisControl, reinterpret_cast<void**>(&control)), S_OK);
    // The range is set in units of 100 ns but read back in whole seconds: 20000000 / 10000000 = 2
    // and 50000000 / 10000000 = 5.
    EXPECT_EQ(control->SetTimeRange(20000000, 50000000), S_OK);
    LONGLONG start = -1, stop = -1;
    EXPECT_EQ(control->GetTimeRange(&start, &stop), S_OK);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(stop, 5);
    control->Release();
    EXPECT_EQ(filter->Release(), 0u);
}

TEST_F(ServerEntry, CreateInstanceRefusesUnknownInterfacesAndFreesTheObject) {
    IClassFactory* factory = Factory();
    ASSERT_NE(factory, nullptr);
    void* out = kGarbage;
    // IClassFactory belongs to the factory and not to the filter, so the new object has to refuse
    // it.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
    // A living factory also holds the server, so it must go before the unload check can speak for
    // the refused object.
    factory->Release();
    EXPECT_EQ(server->canUnloadNow(), S_OK) << "the refused object was destroyed";
}

TEST_F(ServerEntry, AggregatedCreationGivesOnlyTheInnerUnknown) {
    IClassFactory* factory = Factory();
    ASSERT_NE(factory, nullptr);
    CountingOuter outer;
    // COM allows only IUnknown to be requested when creating with an outer object. The outer needs
    // the inner object's own IUnknown to control its lifetime, and other interfaces delegate to
    // the outer.
    for (const IID* iid : {&IID_IBaseFilter, &IID_IAudioAnalysisControl, &IID_IMediaFilter}) {
        void* out = kGarbage;
        EXPECT_EQ(factory->CreateInstance(&outer, *iid, &out), E_NOINTERFACE);
        EXPECT_EQ(out, nullptr);
    }
    factory->Release();
    EXPECT_EQ(server->canUnloadNow(), S_OK) << "nothing was created";
    // A refused creation must not keep a reference to the outer object.
    EXPECT_EQ(outer.refs, 1);
}

TEST_F(ServerEntry, AggregatedFilterDelegatesToItsOuterObject) {
    IClassFactory* factory = Factory();
    ASSERT_NE(factory, nullptr);
    CountingOuter outer;
    // This is the inner object's own IUnknown, whose count is separate from the outer one.
    IUnknown* inner = nullptr;
    ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&inner)), S_OK);
    factory->Release();
    ASSERT_NE(inner, nullptr);
    EXPECT_NE(inner, static_cast<IUnknown*>(&outer));

    // The inner object's interfaces count their references on the outer one.
    IAudioAnalysisControl* control = nullptr;
    ASSERT_EQ(inner->QueryInterface(IID_IAudioAnalysisControl, reinterpret_cast<void**>(&control)), S_OK);
    // The query went through the inner object, yet the new reference is counted on the outer: 1
    // becomes 2, and releasing control brings it back to 1.
    EXPECT_EQ(outer.refs, 2);
    control->Release();
    EXPECT_EQ(outer.refs, 1);
    // With control released, the inner reference alone keeps the filter and so the server alive.
    EXPECT_EQ(server->canUnloadNow(), S_FALSE);
    EXPECT_EQ(inner->Release(), 0u);
    EXPECT_EQ(server->canUnloadNow(), S_OK);
}

TEST_F(ServerEntry, CanUnloadNowFollowsObjectsAndLocks) {
    IClassFactory* factory = Factory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(server->canUnloadNow(), S_FALSE) << "a class factory is alive";

    IBaseFilter* filter = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IBaseFilter, reinterpret_cast<void**>(&filter)), S_OK);
    // Releasing the factory first makes the next answer depend on the filter alone.
    factory->Release();
    EXPECT_EQ(server->canUnloadNow(), S_FALSE) << "a filter is alive";
    filter->Release();
    EXPECT_EQ(server->canUnloadNow(), S_OK) << "after the last release";

    factory = Factory();
    // The lock belongs to the server and not to the factory, so it outlasts the factory's release.
    // One lock is now held.
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory->Release();
    EXPECT_EQ(server->canUnloadNow(), S_FALSE) << "locked, with no object alive";

    factory = Factory();
    // The lock count goes from 1 to 2 and back to 1, which shows that locks are counted and not
    // just switched on and off.
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    factory->Release();
    EXPECT_EQ(server->canUnloadNow(), S_FALSE) << "one lock is still held";

    factory = Factory();
    // A different factory may undo the first lock. The count has to be back at 0 here, or SetUp of
    // a later test would fail.
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    factory->Release();
    EXPECT_EQ(server->canUnloadNow(), S_OK) << "after the matching LockServer(FALSE)";
}

}  // namespace
