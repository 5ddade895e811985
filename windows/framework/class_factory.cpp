#include "windows/framework/class_factory.h"

#include <new>

namespace {
volatile LONG serverLocks = 0;
}

CClassFactory::CClassFactory(const CFactoryTemplate* tmpl)
    : CUnknown(L"class factory", nullptr), factoryTemplate(tmpl) {}

HRESULT STDMETHODCALLTYPE CClassFactory::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IClassFactory)) return GetInterface(static_cast<IClassFactory*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT STDMETHODCALLTYPE CClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // An aggregated object's only usable interface is its inner IUnknown.
    if (outer && !IsEqualIID(riid, IID_IUnknown)) return E_NOINTERFACE;

    HRESULT hr = S_OK;
    CUnknown* object = nullptr;
    try {
        object = factoryTemplate->create(outer, &hr);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    if (!object) return FAILED(hr) ? hr : E_OUTOFMEMORY;
    if (FAILED(hr)) {
        delete object;
        return hr;
    }
    // Hold the object across the query, so that a failed query frees it.
    object->NonDelegatingAddRef();
    hr = object->NonDelegatingQueryInterface(riid, ppv);
    object->NonDelegatingRelease();
    if (FAILED(hr)) *ppv = nullptr;
    return hr;
}

HRESULT STDMETHODCALLTYPE CClassFactory::LockServer(BOOL lock) {
    if (lock)
        InterlockedIncrement(&serverLocks);
    else
        InterlockedDecrement(&serverLocks);
    return S_OK;
}

HRESULT DllGetClassObjectFromTemplates(const CFactoryTemplate* templates, int count,
                                       REFCLSID clsid, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IClassFactory) && !IsEqualIID(riid, IID_IUnknown)) return E_NOINTERFACE;
    for (int i = 0; i < count; ++i) {
        if (!IsEqualCLSID(clsid, *templates[i].clsid)) continue;
        CClassFactory* factory = new (std::nothrow) CClassFactory(&templates[i]);
        if (!factory) return E_OUTOFMEMORY;
        return factory->NonDelegatingQueryInterface(riid, ppv);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT DllCanUnloadNowFromCounts() {
    return (serverLocks > 0 || CUnknown::ObjectsActive() > 0) ? S_FALSE : S_OK;
}

LONG ServerLockCount() { return serverLocks; }
