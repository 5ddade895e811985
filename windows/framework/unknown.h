// The object base of the framework: a non-delegating IUnknown that supports
// aggregation, and a count of live objects that DllCanUnloadNow reads.
//
// An object derived from CUnknown hands out interfaces whose IUnknown methods
// go to GetOwner(): the outer object when aggregated, else its own
// non-delegating IUnknown. The last NonDelegatingRelease deletes the object.
#ifndef HARKWAVE_WINDOWS_FRAMEWORK_UNKNOWN_H
#define HARKWAVE_WINDOWS_FRAMEWORK_UNKNOWN_H

#include <windows.h>
#include <unknwn.h>

// The inner IUnknown of an aggregatable object, with its own table so that it
// can be handed to an outer object as the inner object's identity.
struct INonDelegatingUnknown {
    virtual HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingAddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE NonDelegatingRelease() = 0;
};

class CUnknown : public INonDelegatingUnknown {
public:
    // name: a debugging name (may be null); outer: the controlling IUnknown, or
    // null when the object is not aggregated.
    CUnknown(const wchar_t* name, IUnknown* outer);
    virtual ~CUnknown();
    CUnknown(const CUnknown&) = delete;
    CUnknown& operator=(const CUnknown&) = delete;

    // Answers IID_IUnknown with the non-delegating IUnknown; E_NOINTERFACE
    // (and a null *ppv) for anything else; E_POINTER for a null ppv.
    HRESULT STDMETHODCALLTYPE NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    ULONG STDMETHODCALLTYPE NonDelegatingAddRef() override;
    ULONG STDMETHODCALLTYPE NonDelegatingRelease() override;

    IUnknown* GetOwner() const { return owner; }

    // Number of CUnknown objects alive in this module.
    static LONG ObjectsActive();

protected:
    // Hands out an interface pointer with a reference added through it.
    static HRESULT GetInterface(IUnknown* itf, void** ppv);

private:
    IUnknown* const owner;  // not counted: the outer object owns us
    volatile LONG refCount = 0;
};

// Implements the three IUnknown methods of an interface by forwarding to the
// owner; place inside a class derived from CUnknown and from COM interfaces.
#define HARKWAVE_DELEGATE_UNKNOWN                                                         \
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {         \
        return GetOwner()->QueryInterface(riid, ppv);                                    \
    }                                                                                     \
    ULONG STDMETHODCALLTYPE AddRef() override { return GetOwner()->AddRef(); }            \
    ULONG STDMETHODCALLTYPE Release() override { return GetOwner()->Release(); }

#endif
