#include "windows/framework/unknown.h"

namespace {
volatile LONG liveObjects = 0;
}

CUnknown::CUnknown(const wchar_t* /*name*/, IUnknown* outer)
    // Not aggregated: the owner is our own non-delegating IUnknown, whose table
    // has the same shape as IUnknown's.
    : owner(outer ? outer : reinterpret_cast<IUnknown*>(static_cast<INonDelegatingUnknown*>(this))) {
    InterlockedIncrement(&liveObjects);
}

CUnknown::~CUnknown() { InterlockedDecrement(&liveObjects); }

LONG CUnknown::ObjectsActive() { return liveObjects; }

HRESULT STDMETHODCALLTYPE CUnknown::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown)) {
        *ppv = static_cast<INonDelegatingUnknown*>(this);
        NonDelegatingAddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingAddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&refCount));
}

ULONG STDMETHODCALLTYPE CUnknown::NonDelegatingRelease() {
    LONG left = InterlockedDecrement(&refCount);
    if (left == 0) {
        // Guard against re-entry: a destructor that releases an interface on
        // itself must not delete the object twice.
        refCount = 1;
        delete this;
        return 0;
    }
    return static_cast<ULONG>(left);
}

HRESULT CUnknown::GetInterface(IUnknown* itf, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = itf;
    itf->AddRef();
    return S_OK;
}
