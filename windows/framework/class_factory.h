// The class factory of an in-process server and the module lock count.
//
// A server describes each class it serves by a CFactoryTemplate and passes its
// table to DllGetClassObjectFromTemplates; DllCanUnloadNowFromCounts answers
// from the lock count and the framework's live-object count.
#ifndef HARKWAVE_WINDOWS_FRAMEWORK_CLASS_FACTORY_H
#define HARKWAVE_WINDOWS_FRAMEWORK_CLASS_FACTORY_H

#include <windows.h>
#include <unknwn.h>

#include "windows/framework/setup_data.h"
#include "windows/framework/unknown.h"

// Creates an object; may write a failure to *phr (preset to S_OK).
typedef CUnknown* (WINAPI* LPFNNewCOMObject)(LPUNKNOWN outer, HRESULT* phr);
// Runs at process attach (loading TRUE) and detach (loading FALSE).
typedef void (CALLBACK* LPFNInitRoutine)(BOOL loading, const CLSID* clsid);

struct CFactoryTemplate {
    const WCHAR* name;
    const CLSID* clsid;
    LPFNNewCOMObject create;
    LPFNInitRoutine init;                   // may be null
    const AMOVIESETUP_FILTER* setupData;    // may be null: no mapper entry
};

class CClassFactory : public CUnknown, public IClassFactory {
public:
    explicit CClassFactory(const CFactoryTemplate* factoryTemplate);

    HARKWAVE_DELEGATE_UNKNOWN
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // With an outer object only IID_IUnknown may be asked for. An object whose
    // creation or query fails is destroyed; *ppv is null on every failure.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    const CFactoryTemplate* const factoryTemplate;
};

// IID_IClassFactory or IID_IUnknown for a class in the table: a new factory
// with one reference. Else E_NOINTERFACE, CLASS_E_CLASSNOTAVAILABLE or
// E_OUTOFMEMORY, with *ppv null.
HRESULT DllGetClassObjectFromTemplates(const CFactoryTemplate* templates, int count,
                                       REFCLSID clsid, REFIID riid, void** ppv);

// S_FALSE while LockServer holds the module or any framework object lives.
HRESULT DllCanUnloadNowFromCounts();

// Current LockServer count.
LONG ServerLockCount();

#endif
