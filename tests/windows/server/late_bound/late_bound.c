/* A late-bound host in C: knows the filter only by its ProgID and the names
 * of its automation methods, and calls every one of them through
 * IDispatch::GetIDsOfNames and IDispatch::Invoke, as a script engine does.
 * Plays FILE.wav through a graph that the filter makes (NewGraph), checks
 * what each method answers, and prints the report as "time,value" lines.
 *   late_bound.exe FILE.wav WORK_FOLDER
 * Exits 0 when every check held; each failed check is named on stderr. */
#define COBJMACROS
#include <windows.h>
#include <oleauto.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <strmif.h>
#include <uuids.h>
#include <wchar.h>

/* Counts the checks that did not hold; the program goes on after most of them, so one run can
   report several, and the count decides the exit code. Automation methods go through Call, which
   turns names and ordered arguments into Invoke's form, while TableShape, Cell and Number read the
   tables that come back. The steps in wmain build on each other: Play fills the analysis,
   CheckStretch stores and resets it, PrintReport prints the report, and CheckResultFile then
   replaces the store. */
static int failures = 0;
/* Filled and used by CheckAddToGraph for its second filter; CreateByProgId works with its own
   local copies. */
static CLSID filterClass;

/* Records a failure and returns, so a caller that cannot go on must test the condition again
   itself. */
static void Check(int condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "late_bound: FAILED: %s\n", what);
        ++failures;
    }
}

/* Calls name on object with the arguments given in order (at most 4); the
 * result in *result (VT_EMPTY when none). Returns Invoke's result code, or
 * the method's own failure from the exception record. */
static HRESULT Call(IDispatch* object, const wchar_t* name, WORD flags, VARIANT* result, int count,
                    const VARIANT* arguments) {
    DISPID id = 0;
    LPOLESTR names[1] = {(LPOLESTR)name};
    /* Holds plain copies of the arguments, so strings and objects in them still belong to the
       caller. */
    VARIANT reversed[4];
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params = {reversed, NULL, (UINT)count, 0};
    EXCEPINFO exception;
    UINT bad = 0;
    HRESULT hr = IDispatch_GetIDsOfNames(object, &IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    int i;
    if (FAILED(hr)) return hr;
    /* With two arguments, start and stop, reversed[0] gets stop and reversed[1] gets start. */
    for (i = 0; i < count; ++i) reversed[i] = arguments[count - 1 - i]; /* Invoke takes them last first */
    /* A property put must mark its value with the special named argument DISPID_PROPERTYPUT, or
       Invoke would not recognise it as the new value. */
    if (flags == DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &named;
        params.cNamedArgs = 1;
    }
    /* Strings that the method does not fill in stay NULL, which SysFreeString accepts. */
    memset(&exception, 0, sizeof exception);
    /* Invoke writes over the result without clearing it, so it has to start as an empty variant. */
    if (result) VariantInit(result);
    hr = IDispatch_Invoke(object, id, &IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, &exception, &bad);
    if (hr == DISP_E_EXCEPTION) {
        /* The method's own code, such as E_INVALIDARG, is in scode. A method may leave scode at 0
           and use another field, and then E_FAIL keeps the failure from looking like success. */
        hr = exception.scode ? exception.scode : E_FAIL;
        /* The strings of the exception record belong to the caller of Invoke. */
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrDescription);
        SysFreeString(exception.bstrHelpFile);
    }
    return hr;
}

/* Wraps a number as VT_R8; such a variant owns nothing and needs no clearing. */
static VARIANT Double(double value) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_R8;
    V_R8(&v) = value;
    return v;
}

static VARIANT Long(LONG value) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_I4;
    V_I4(&v) = value;
    return v;
}

/* A BSTR argument; the caller frees it with VariantClear. */
static VARIANT Text(const wchar_t* text, UINT length) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BSTR;
    /* Copies exactly length characters, null characters included, which lets CheckName build a
       name with a null inside. */
    V_BSTR(&v) = SysAllocStringLen(text, length);
    return v;
}

/* Lends the object without adding a reference. The variant must not be cleared, as that would
   release a reference it does not own. */
static VARIANT Object(IUnknown* object) {
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_UNKNOWN;
    V_UNKNOWN(&v) = object;
    return v;
}

/* The number of rows and columns of a table that a method returned. */
static int TableShape(const VARIANT* table, LONG* rows, LONG* columns) {
    LONG upper = 0;
    *rows = *columns = -1;
    /* A table is a two-dimensional array of variants. For another shape both counts stay -1 and
       the answer is 0. */
    if (V_VT(table) != (VT_ARRAY | VT_VARIANT) || SafeArrayGetDim(V_ARRAY(table)) != 2) return 0;
    /* Dimension 1 holds the rows and dimension 2 the columns. Indices start at 0, so an upper
       bound of 4 means 5 and an empty dimension, with upper bound -1, gives 0. */
    if (FAILED(SafeArrayGetUBound(V_ARRAY(table), 1, &upper))) return 0;
    *rows = upper + 1;
    if (FAILED(SafeArrayGetUBound(V_ARRAY(table), 2, &upper))) return 0;
    *columns = upper + 1;
    return 1;
}

/* Returns a copy of one cell, row index first as in TableShape. If the lookup fails the cell stays
   empty. */
static VARIANT Cell(const VARIANT* table, LONG row, LONG column) {
    VARIANT cell;
    LONG indices[2];
    indices[0] = row;
    indices[1] = column;
    VariantInit(&cell);
    SafeArrayGetElement(V_ARRAY(table), indices, &cell);
    return cell;
}

/* Converts to double so that comparisons do not depend on the cell's numeric type. The value for a
   failed conversion lies far from the figures the checks expect. */
static double Number(VARIANT value) {
    VARIANT converted;
    VariantInit(&converted);
    if (FAILED(VariantChangeType(&converted, &value, 0, VT_R8))) return -1.0e300;
    return V_R8(&converted);
}

/* Returns a reference that the caller releases, or NULL when the object cannot be created. */
static IDispatch* CreateByProgId(void) {
    CLSID byName, byIndependentName;
    IDispatch* filter = NULL;
    /* The class is spelled out here, so the check tests the registration and does not rest on a
       header of the project. */
    const CLSID expected = {0x5E2A7C41, 0x93D0, 0x4B6F, {0xA8, 0x12, 0xC4, 0xF0, 0x7D, 0x3E, 0x9B, 0x25}};
    Check(SUCCEEDED(CLSIDFromProgID(L"Harkwave.AudioAnalysisFilter.1", &byName)) && IsEqualCLSID(&byName, &expected),
          "the ProgID Harkwave.AudioAnalysisFilter.1 names the filter's class");
    /* The name without a version has to lead to the same class as the versioned one. */
    Check(SUCCEEDED(CLSIDFromProgID(L"Harkwave.AudioAnalysisFilter", &byIndependentName)) &&
              IsEqualCLSID(&byIndependentName, &expected),
          "the ProgID Harkwave.AudioAnalysisFilter names the filter's class");
    if (FAILED(CoCreateInstance(&byIndependentName, NULL, CLSCTX_INPROC_SERVER, &IID_IDispatch, (void**)&filter)))
        return NULL;
    return filter;
}

static void CheckName(IDispatch* filter) {
    VARIANT name = Text(L"first stretch", 13);
    /* The length of 3 counts the null in the middle; measured as a C string the text would end
       after the a. */
    VARIANT broken = Text(L"a\0b", 3);
    VARIANT read;
    Check(Call(filter, L"Name", DISPATCH_PROPERTYPUT, NULL, 1, &name) == S_OK, "Name can be set");
    /* wcscmp stops at the first null character, so the length of 13 is checked too, to show that
       nothing follows the text. */
    Check(Call(filter, L"Name", DISPATCH_PROPERTYGET, &read, 0, NULL) == S_OK && V_VT(&read) == VT_BSTR &&
              wcscmp(V_BSTR(&read), L"first stretch") == 0 && SysStringLen(V_BSTR(&read)) == 13,
          "Name reads back as a BSTR of its own length");
    VariantClear(&read);
    Check(Call(filter, L"Name", DISPATCH_PROPERTYPUT, NULL, 1, &broken) == E_INVALIDARG,
          "a name with a null character inside is refused");
    Call(filter, L"Name", DISPATCH_PROPERTYGET, &read, 0, NULL);
    Check(V_VT(&read) == VT_BSTR && wcscmp(V_BSTR(&read), L"first stretch") == 0, "a refused name keeps the old one");
    VariantClear(&read);
    VariantClear(&name);
    VariantClear(&broken);
}

/* Plays the file through the filter's own new graph, driving the graph by
 * name too (RenderFile, Run, Stop). */
static void Play(IDispatch* filter, const wchar_t* file) {
    VARIANT name = Text(L"Harkwave", 8);
    VARIANT path = Text(file, (UINT)wcslen(file));
    VARIANT graph, duration, ended, range[2], start, stop, last;
    VARIANT timeout = Double(600);
    Check(Call(filter, L"NewGraph", DISPATCH_METHOD, &graph, 1, &name) == S_OK && V_VT(&graph) == VT_DISPATCH,
          "NewGraph gives the graph's automation object");
    /* Without a graph object the remaining calls have no target; Check has already counted the
       failure. */
    if (V_VT(&graph) != VT_DISPATCH) return;
    /* The filter is already in this graph, and rendering tries the filters present before it looks
       for registered ones. */
    Check(Call(V_DISPATCH(&graph), L"RenderFile", DISPATCH_METHOD, NULL, 1, &path) == S_OK,
          "the graph renders the file into the filter");
    Check(Call(filter, L"StreamDuration", DISPATCH_PROPERTYGET, &duration, 0, NULL) == S_OK && V_VT(&duration) == VT_R8 &&
              V_R8(&duration) > 0,
          "StreamDuration gives the file's length in seconds");
    /* The range covers the whole stream and is set before the graph runs. */
    range[0] = Double(0);
    range[1] = duration;
    Check(Call(filter, L"SetTimeRange", DISPATCH_METHOD, NULL, 2, range) == S_OK, "SetTimeRange takes seconds");
    Call(filter, L"RangeStart", DISPATCH_PROPERTYGET, &start, 0, NULL);
    Call(filter, L"RangeStop", DISPATCH_PROPERTYGET, &stop, 0, NULL);
    /* The stop is cut to whole seconds: a duration of 3.7 must read back as 3. */
    Check(V_VT(&start) == VT_R8 && V_R8(&start) == 0 && V_VT(&stop) == VT_R8 && V_R8(&stop) == (double)(LONG)V_R8(&duration),
          "RangeStart and RangeStop give the range in whole seconds");
    Check(Call(V_DISPATCH(&graph), L"Run", DISPATCH_METHOD, NULL, 0, NULL) == S_OK, "the graph runs");
    /* VARIANT_TRUE is -1 and not 1, so the result is compared with the constant. */
    Check(Call(filter, L"WaitForStreamEnd", DISPATCH_METHOD, &ended, 1, &timeout) == S_OK && V_VT(&ended) == VT_BOOL &&
              V_BOOL(&ended) == VARIANT_TRUE,
          "WaitForStreamEnd sees the stream end");
    Check(Call(filter, L"StreamEnded", DISPATCH_PROPERTYGET, &ended, 0, NULL) == S_OK && V_BOOL(&ended) == VARIANT_TRUE,
          "StreamEnded is true after the end");
    /* The last sample may end up to 0.1 s short of the stated duration: for 3.7 s the time must be
       above 3.6. */
    Check(Call(filter, L"LastSampleTime", DISPATCH_PROPERTYGET, &last, 0, NULL) == S_OK && V_VT(&last) == VT_R8 &&
              V_R8(&last) > V_R8(&duration) - 0.1,
          "LastSampleTime gives the last sample's stop in seconds");
    /* The graph is stopped before VariantClear gives up this host's reference to it. */
    Call(V_DISPATCH(&graph), L"Stop", DISPATCH_METHOD, NULL, 0, NULL);

    VariantClear(&graph);
    VariantClear(&name);
    VariantClear(&path);
}

/* AddToGraph joins a graph that the host made; an object that is no graph is refused. */
static void CheckAddToGraph(void) {
    IDispatch* filter = NULL;
    IUnknown* graph = NULL;
    VARIANT arguments[2];
    if (FAILED(CoCreateInstance(&CLSID_FilterGraph, NULL, CLSCTX_INPROC_SERVER, &IID_IUnknown, (void**)&graph)) ||
        FAILED(CLSIDFromProgID(L"Harkwave.AudioAnalysisFilter", &filterClass)) ||
        FAILED(CoCreateInstance(&filterClass, NULL, CLSCTX_INPROC_SERVER, &IID_IDispatch, (void**)&filter))) {
        Check(0, "a second filter and a graph of the host's");
    } else {
        arguments[1] = Text(L"Harkwave", 8);
        /* The filter itself serves as an object that is no graph, which must be refused with
           E_NOINTERFACE. */
        arguments[0] = Object((IUnknown*)filter);
        Check(Call(filter, L"AddToGraph", DISPATCH_METHOD, NULL, 2, arguments) == E_NOINTERFACE,
              "AddToGraph refuses an object that is not a graph");
        arguments[0] = Object(graph);
        Check(Call(filter, L"AddToGraph", DISPATCH_METHOD, NULL, 2, arguments) == S_OK,
              "AddToGraph joins a graph of the host's");
        /* Only the name is cleared; arguments[0] holds a borrowed object that is released below. */
        VariantClear(&arguments[1]);
    }
    /* Reached from both branches, so either pointer may still be NULL after a failed creation. */
    if (filter) IDispatch_Release(filter);
    if (graph) IUnknown_Release(graph);
}

static void CheckStretch(IDispatch* filter) {
    /* One segment gets stored, at index 0, so index 1 is the first one outside the store. */
    VARIANT stored, seconds, segments, segmentSeconds, last, index = Long(0), outside = Long(1);
    LONG rows = 0, columns = 0, secondRows = 0, i;
    /* The table is fetched before the reset and kept, as the stored segment is compared with it
       later. */
    Check(Call(filter, L"Seconds", DISPATCH_METHOD, &seconds, 0, NULL) == S_OK && TableShape(&seconds, &secondRows, &columns) &&
              columns == 5 && secondRows > 0,
          "Seconds gives a row of five cells per analysed second");
    Check(Call(filter, L"CommitSegment", DISPATCH_METHOD, &stored, 0, NULL) == S_OK && V_VT(&stored) == VT_BOOL &&
              V_BOOL(&stored) == VARIANT_TRUE,
          "CommitSegment stores the stretch");
    /* Storing the same start twice is no error: the call succeeds and its result is false. */
    Check(Call(filter, L"CommitSegment", DISPATCH_METHOD, &stored, 0, NULL) == S_OK && V_BOOL(&stored) == VARIANT_FALSE,
          "committing the same start second again is refused as false");
    /* The reset clears the running analysis, so what is read from here on must come from the
       stored segment. */
    Check(Call(filter, L"ResetAnalysis", DISPATCH_METHOD, NULL, 0, NULL) == S_OK, "ResetAnalysis");
    Check(Call(filter, L"LastSampleTime", DISPATCH_PROPERTYGET, &last, 0, NULL) == S_OK && V_R8(&last) == 0,
          "the reset clears the last sample time");
    /* The third cell must equal the number of rows that Seconds gave before the reset. */
    Check(Call(filter, L"Segments", DISPATCH_METHOD, &segments, 0, NULL) == S_OK && TableShape(&segments, &rows, &columns) &&
              rows == 1 && columns == 3 && Number(Cell(&segments, 0, 0)) == 0 &&
              Number(Cell(&segments, 0, 2)) == (double)secondRows,
          "Segments gives the stored segment: start, stop, its count of seconds");
    Check(Call(filter, L"SegmentSeconds", DISPATCH_METHOD, &segmentSeconds, 1, &index) == S_OK &&
              TableShape(&segmentSeconds, &rows, &columns) && rows == secondRows && columns == 5,
          "SegmentSeconds gives the segment's seconds");
    /* The second condition skips the loop when the tables differ in length, so no row is read that
       one of them lacks. */
    for (i = 0; i < secondRows && rows == secondRows; ++i) {
        const double classId = Number(Cell(&seconds, i, 0));
        Check(classId >= 1 && classId <= 3, "every second has class 1, 2 or 3");
        /* Column 1 is compared for exact equality, so storing must not round the values. */
        Check(Number(Cell(&segmentSeconds, i, 1)) == Number(Cell(&seconds, i, 1)),
              "the stored seconds hold the analysed confidences");
    }
    Check(Call(filter, L"SegmentSeconds", DISPATCH_METHOD, &segmentSeconds, 1, &outside) == E_INVALIDARG,
          "SegmentSeconds outside the store is refused");
    VariantClear(&seconds);
    VariantClear(&segments);
    VariantClear(&segmentSeconds);
}

/* Prints the same two columns as c_host.c, so the output of both hosts has one format. */
static void PrintReport(IDispatch* filter) {
    VARIANT report;
    LONG rows = 0, columns = 0, i;
    Check(Call(filter, L"Report", DISPATCH_METHOD, &report, 0, NULL) == S_OK && TableShape(&report, &rows, &columns) &&
              columns == 2,
          "Report gives a row per reported second: time, value");
    printf("time,value\n");
    /* Without a table rows is 0 or -1, and only the heading is printed. */
    for (i = 0; i < rows; ++i) {
        const double seconds = Number(Cell(&report, i, 0));
        /* Turns seconds back into units of 100 ns: 2.0 is printed as 20000000. */
        printf("%lld,%ld\n", (long long)(seconds * 10000000.0), (long)Number(Cell(&report, i, 1)));
    }
    VariantClear(&report);
}

/* OpenResultFile loads a result file (here: a new, empty one) in place of the store. */
static void CheckResultFile(IDispatch* filter, const wchar_t* work) {
    wchar_t file[MAX_PATH];
    VARIANT path, segments;
    /* Starting at -1 makes sure that a count of 0 was really read from the returned table. */
    LONG rows = -1, columns = 0;
    swprintf(file, MAX_PATH, L"%ls\\late-bound-results.txt", work);
    /* Removes what an earlier run may have left, or its segments would be loaded; that the file
       may not exist does not matter. */
    DeleteFileW(file);
    path = Text(file, (UINT)wcslen(file));
    Check(Call(filter, L"OpenResultFile", DISPATCH_METHOD, NULL, 1, &path) == S_OK, "OpenResultFile takes a BSTR path");
    Check(Call(filter, L"Segments", DISPATCH_METHOD, &segments, 0, NULL) == S_OK && TableShape(&segments, &rows, &columns) &&
              rows == 0,
          "an empty result file leaves an empty store");
    VariantClear(&segments);
    VariantClear(&path);
}

/* Exits with 2 for wrong arguments and 1 when COM or the filter cannot be set up. */
int wmain(int argc, wchar_t** argv) {
    IDispatch* filter;
    UINT count = 0;
    _setmode(_fileno(stdout), _O_BINARY); /* LF line ends */
    if (argc != 3) {
        fprintf(stderr, "usage: late_bound FILE.wav WORK_FOLDER\n");
        return 2;
    }
    if (FAILED(CoInitializeEx(NULL, COINIT_APARTMENTTHREADED))) return 1;
    filter = CreateByProgId();
    Check(filter != NULL, "the filter is created by its ProgID and answers IDispatch");
    if (!filter) return 1;
    /* A count of 1 is how IDispatch says that type information is available. */
    Check(IDispatch_GetTypeInfoCount(filter, &count) == S_OK && count == 1, "the filter describes itself");
    CheckName(filter);
    Play(filter, argv[1]);
    CheckStretch(filter);
    /* The report is printed before OpenResultFile puts an empty store in place of the one it comes
       from. */
    PrintReport(filter);
    CheckResultFile(filter, argv[2]);
    CheckAddToGraph();
    /* The filter is released while COM is still initialised, since its code may be unloaded
       afterwards. */
    IDispatch_Release(filter);
    CoUninitialize();
    fflush(stdout);
    /* The report is printed even after failed checks, so the exit code and not the output tells
       whether the run passed. */
    return failures ? 1 : 0;
}
