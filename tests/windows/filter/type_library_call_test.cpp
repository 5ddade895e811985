// The type library describes the binary the filter is: a late-bound caller
// that knows IAudioAnalysisResults only from harkwave.tlb (as C#'s interop
// and Python's comtypes do) finds each method's table entry and parameter
// types there, calls the filter through them, and reads what the C++
// interface reads.
#include <gtest/gtest.h>
#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "harkwave_results.h"
#include "tests/windows/filter/test_support.h"

namespace {

// The VARIANTARG type a caller passes for a parameter of this type.
VARTYPE ArgumentType(const TYPEDESC& t) {
    // A LONG is described as VT_I4 and passed as such; a LONG* is VT_PTR to VT_I4 and becomes
    // VT_BYREF | VT_I4.
    if (t.vt != VT_PTR) return t.vt;
    const TYPEDESC& pointee = *t.lptdesc;
    // VT_SAFEARRAY occurs only in type descriptions; a VARIANT says VT_ARRAY plus the element
    // type. A pointer to an array of 64-bit integers thus becomes VT_BYREF | VT_ARRAY | VT_I8.
    if (pointee.vt == VT_SAFEARRAY) return static_cast<VARTYPE>(VT_BYREF | VT_ARRAY | pointee.lptdesc->vt);
    return static_cast<VARTYPE>(VT_BYREF | pointee.vt);
}

// Holds the library's description of one interface and calls methods by name from it, so a wrong
// entry or parameter type in the library shows up as a failure.
class LateBound {
public:
    LateBound() {
        const std::wstring file = WindowsPath(HARKWAVE_TYPE_LIBRARY_FILE);
        ITypeLib* library = nullptr;
        // REGKIND_NONE loads the file without writing to the registry. On failure info stays null
        // and Ready() is false.
        if (FAILED(LoadTypeLibEx(file.c_str(), REGKIND_NONE, &library))) return;
        library->GetTypeInfoOfGuid(__uuidof(IAudioAnalysisResults), &info);
        library->Release();
    }
    ~LateBound() {
        if (info) info->Release();
    }
    bool Ready() const { return info != nullptr; }

    // Calls `method` on object with args, after checking that the library
    // gives the method exactly these parameter types and an HRESULT.
    HRESULT Call(IUnknown* object, const wchar_t* method, std::vector<VARIANTARG> args) {
        MEMBERID id = MEMBERID_NIL;
        // GetIDsOfNames takes non-const strings but only reads them.
        LPOLESTR name = const_cast<LPOLESTR>(method);
        if (FAILED(info->GetIDsOfNames(&name, 1, &id))) {
            ADD_FAILURE() << "no method in the library";
            return E_UNEXPECTED;
        }
        TYPEATTR* attributes = nullptr;
        info->GetTypeAttr(&attributes);
        // The count is copied because the attributes belong to the type info and are handed back
        // on the next line.
        const WORD count = attributes->cFuncs;
        info->ReleaseTypeAttr(attributes);
        for (UINT i = 0; i < count; ++i) {
            FUNCDESC* function = nullptr;
            info->GetFuncDesc(i, &function);
            // Descriptions are found by index only, so each one is compared with the member id,
            // and every path must release what it fetched.
            if (function->memid != id) {
                info->ReleaseFuncDesc(function);
                continue;
            }
            EXPECT_EQ(function->elemdescFunc.tdesc.vt, VT_HRESULT);
            EXPECT_EQ(function->callconv, CC_STDCALL);
            // Call returns a value, so it cannot use the ASSERT macros; the HasFailure check
            // further down stops it instead.
            EXPECT_EQ(static_cast<size_t>(function->cParams), args.size());
            std::vector<VARTYPE> types;
            std::vector<VARIANTARG*> pointers;
            // Bounded by both counts, so a mismatch already recorded does not read past either
            // list.
            for (size_t p = 0; p < args.size() && p < static_cast<size_t>(function->cParams); ++p) {
                EXPECT_EQ(args[p].vt, ArgumentType(function->lprgelemdescParam[p].tdesc)) << "parameter " << p;
                types.push_back(args[p].vt);
                // These pointers stay valid because args is not resized before the call.
                pointers.push_back(&args[p]);
            }
            // oVft is a byte offset into the vtable, which is what DispCallFunc expects: with
            // 8-byte pointers the fourth entry is at 24. It is read before the description is
            // released.
            const SHORT entry = function->oVft;
            info->ReleaseFuncDesc(function);
            // Calling with a wrong signature could corrupt the stack. HasFailure covers the whole
            // test so far, so an earlier failure elsewhere also prevents the call.
            if (::testing::Test::HasFailure()) return E_UNEXPECTED;
            VARIANT result;
            VariantInit(&result);
            const HRESULT called = DispCallFunc(object, static_cast<ULONG_PTR>(entry), CC_STDCALL, VT_ERROR,
                                                static_cast<UINT>(types.size()), types.data(), pointers.data(),
                                                &result);
            // Two results are involved: called says whether the call could be made, and scode is
            // the HRESULT the method itself returned.
            if (FAILED(called)) return called;
            return result.scode;
        }
        ADD_FAILURE() << "no description for the method";
        return E_UNEXPECTED;
    }

private:
    ITypeInfo* info = nullptr;
};

VARIANTARG ByValue(LONG value) {
    VARIANTARG v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}
// The compiler does not check that type matches T; Call compares it with the library. The variable
// must outlive the call, since the method writes straight into it.
template <typename T>
VARIANTARG ByReference(VARTYPE type, T* place) {
    VARIANTARG v;
    VariantInit(&v);
    v.vt = static_cast<VARTYPE>(VT_BYREF | type);
    v.byref = place;
    return v;
}

TEST(TypeLibraryCall, TheResultsInterfaceCalledAsTheLibraryDescribesIt) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
        // The inner scope releases the filter and the type info before CoUninitialize runs.
        LateBound bound;
        ASSERT_TRUE(bound.Ready());
        TestFilter filter;
        TestMediaType type = TestMediaType::Pcm(44100, 2, 16);
        ASSERT_EQ(filter.pin->QueryAccept(&type.mt), S_OK);
        const std::string folder = MakeTempFolder("latebound");
        const std::string path = folder + "\\example.txt";
        // The test opens a copy in its own folder, so the shared example file is left alone.
        WriteFileBytes(path, ReadFileBytes(std::string(HARKWAVE_CONFORMANCE_DIR) + "/result-files/example.txt"));
        ASSERT_EQ(filter.control->OpenResultFile(std::wstring(path.begin(), path.end()).c_str()), S_OK);
        Segment* last = nullptr;
        ASSERT_EQ(filter.control->GetLastSegment(&last), S_OK);
        // A copy, so the comparisons below don't depend on the pointer the filter handed out.
        const Segment expected = *last;

        // Held as a plain IUnknown, so that the methods can be reached only through the library.
        // The query must still ask for the exact interface, because the offsets apply to its
        // vtable.
        IUnknown* results = nullptr;
        ASSERT_EQ(filter.base->QueryInterface(__uuidof(IAudioAnalysisResults), reinterpret_cast<void**>(&results)),
                  S_OK);
        LONG count = -1;
        EXPECT_EQ(bound.Call(results, L"GetSegmentCount", {ByReference(VT_I4, &count)}), S_OK);
        EXPECT_EQ(count, 1);
        // Starting at -1 makes an output that was never written stand out.
        LONGLONG start = -1, stop = -1;
        LONG seconds = -1;
        EXPECT_EQ(bound.Call(results, L"GetSegment",
                             {ByValue(0), ByReference(VT_I8, &start), ByReference(VT_I8, &stop),
                              ByReference(VT_I4, &seconds)}),
                  S_OK);
        EXPECT_EQ(start, expected.startSecond);
        EXPECT_EQ(stop, expected.stopSecond);
        ASSERT_EQ(static_cast<size_t>(seconds), expected.results.size());
        for (LONG i = 0; i < seconds; ++i) {
            LONG classId = -1, runStart = -1, runEnd = -1, runLength = -1;
            double confidence = -1;
            EXPECT_EQ(bound.Call(results, L"GetSegmentSecond",
                                 {ByValue(0), ByValue(i), ByReference(VT_I4, &classId),
                                  ByReference(VT_R8, &confidence), ByReference(VT_I4, &runStart),
                                  ByReference(VT_I4, &runEnd), ByReference(VT_I4, &runLength)}),
                      S_OK);
            const SecondResult& r = expected.results[static_cast<size_t>(i)];
            EXPECT_EQ(classId, r.classId);
            // Exact equality is intended: the value has to arrive unchanged, with no rounding.
            EXPECT_EQ(confidence, r.confidence);
            EXPECT_EQ(runStart, r.runStart);
            EXPECT_EQ(runEnd, r.runEnd);
            EXPECT_EQ(runLength, r.runLength);
        }
        // With one segment, index 1 is the first invalid one. The method's own error must come
        // back through the late-bound call.
        EXPECT_EQ(bound.Call(results, L"GetSegment",
                             {ByValue(1), ByReference(VT_I8, &start), ByReference(VT_I8, &stop),
                              ByReference(VT_I4, &seconds)}),
                  E_INVALIDARG);

        // The method creates both arrays and the caller owns them, hence the SafeArrayDestroy
        // calls below.
        SAFEARRAY* times = nullptr;
        SAFEARRAY* values = nullptr;
        EXPECT_EQ(bound.Call(results, L"GetReport",
                             {ByReference(VT_ARRAY | VT_I8, &times), ByReference(VT_ARRAY | VT_I4, &values)}),
                  S_OK);
        ASSERT_NE(times, nullptr);
        ASSERT_NE(values, nullptr);
        VARTYPE elements = VT_EMPTY;
        EXPECT_EQ(SafeArrayGetVartype(times, &elements), S_OK);
        EXPECT_EQ(elements, VT_I8);
        EXPECT_EQ(SafeArrayGetVartype(values, &elements), S_OK);
        EXPECT_EQ(elements, VT_I4);
        // Both arrays have one entry per second of the segment, so times and values pair up by
        // index.
        EXPECT_EQ(times->rgsabound[0].cElements, expected.results.size());
        EXPECT_EQ(values->rgsabound[0].cElements, expected.results.size());
        SafeArrayDestroy(times);
        SafeArrayDestroy(values);
        // A raw pointer, so its reference has to be given back by hand before the filter goes
        // away.
        results->Release();
        // The file goes first, because RemoveDirectory accepts only an empty folder.
        DeleteFileA(path.c_str());
        RemoveDirectoryA(folder.c_str());
    }
    CoUninitialize();
}

}  // namespace
