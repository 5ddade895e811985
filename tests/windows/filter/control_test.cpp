// The control interface: each method's answers, its effect on the last-sample
// times and the stores, the stored name, and the held result file.
#include <gtest/gtest.h>
#include <vfwmsgs.h>

#include <cstring>
#include <fstream>

#include "windows/framework/pos_pass_thru.h"
#include "tests/windows/filter/test_support.h"

namespace {

// Drives a filter through its control, pin and input interfaces and checks the answers, the last
// sample time, the computed seconds and the stored segments. The reporting tests have the filter
// accept a type, feed it samples, set a time range, commit and report to a recording sink, then
// compare the calls with the engine's report and a CSV file. The result-file tests fill the store
// from a file in a temporary folder instead, and the position tests query the seeking interfaces.
// Times count units of 100 ns, so 10000000 is one second.
constexpr REFERENCE_TIME kSecond = 10000000;
// This and the next two are Win32 errors carried in an HRESULT: 0x8007 in the upper half and the
// error number in the lower, so 0x800700CE is error 206.
constexpr HRESULT kNameTooLong = static_cast<HRESULT>(0x800700CE);
constexpr HRESULT kInvalidName = static_cast<HRESULT>(0x8007007B);
constexpr HRESULT kPathNotFound = static_cast<HRESULT>(0x80070003);

// The file is read on the first call, and later calls share the same bytes by reference.
const std::vector<uint8_t>& Music() {
    static const std::vector<uint8_t> data = ReadWav(SignalPath("music-44100-stereo.wav")).data;
    return data;
}

class ControlTest : public ::testing::Test {
protected:
    // Filters are locals of the test bodies, so they are gone before TearDown closes COM.
    void SetUp() override { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    void TearDown() override { CoUninitialize(); }

    void Accept(TestFilter& f) {
        TestMediaType type = TestMediaType::Pcm(44100, 2, 16);
        // Asking is enough to configure the analyzer; no connection has to be made first.
        ASSERT_EQ(f.pin->QueryAccept(&type.mt), S_OK);
    }
    // The payload is eight zero bytes because the times are what matters here. The pool is
    // declared before the sample, so the sample is released first.
    void SendTimedSample(TestFilter& f, REFERENCE_TIME start, REFERENCE_TIME stop) {
        SamplePool pool(64, 1);
        const uint8_t bytes[8] = {};
        ComPtr<IMediaSample> sample = pool.Make(bytes, 8, start, stop, true);
        ASSERT_EQ(f.input->Receive(sample.Get()), S_OK);
    }
    REFERENCE_TIME LastSampleTime(TestFilter& f) {
        // Starts at -1, so a call that returned S_OK without writing the value would not pass for
        // a time of 0.
        REFERENCE_TIME t = -1;
        EXPECT_EQ(f.control->GetLastSampleTime(&t), S_OK);
        return t;
    }
    // A row holds a time and a value. The cookie and the constant 64 are not in the file and are
    // filled in here, so that whole calls can be compared with those a sink recorded. A file that
    // cannot be opened gives an empty list.
    static std::vector<ReportedCall> ReportCsv(const std::string& path, uint32_t cookie) {
        std::ifstream in(path);
        std::string line;
        std::getline(in, line);  // header
        std::vector<ReportedCall> calls;
        long long time = 0;
        long value = 0;
        char comma = 0;
        // Stops at the end of the file or at the first row that does not parse.
        while (in >> time >> comma >> value) {
            calls.push_back({cookie, 64, time, static_cast<int32_t>(value)});
        }
        return calls;
    }
};

TEST_F(ControlTest, NewFilterAnswers) {
    TestFilter filter;
    // Room for 260 characters and the terminator. The old text shows that GetName writes an empty
    // string and does not just leave the buffer alone.
    wchar_t name[261] = L"old";
    EXPECT_EQ(filter.control->GetName(name), S_OK);
    EXPECT_STREQ(name, L"");
    LONGLONG start = -1, stop = -1;
    EXPECT_EQ(filter.control->GetTimeRange(&start, &stop), S_OK);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(stop, 0);
    EXPECT_EQ(LastSampleTime(filter), 0);
    // A non-null start value shows that the failing call sets the out-argument to null. It is
    // compared and never dereferenced.
    Segment* segment = reinterpret_cast<Segment*>(1);
    EXPECT_EQ(filter.control->GetLastSegment(&segment), E_FAIL);
    EXPECT_EQ(segment, nullptr);
    // Three entries are there beforehand, so the call has to replace the list and not append to
    // it.
    std::vector<SecondResult> seconds(3);
    EXPECT_EQ(filter.control->GetSecondResults(&seconds), S_OK);
    EXPECT_TRUE(seconds.empty());
    RecordingSink sink;
    EXPECT_EQ(filter.control->SetResultSink(&sink, 5), S_OK);
    // With a sink set but no segment stored, reporting succeeds and makes no calls.
    EXPECT_EQ(filter.control->ReportResults(), S_OK);
    EXPECT_TRUE(sink.calls.empty());
}

TEST_F(ControlTest, NullOutArgumentsAreRefused) {
    TestFilter filter;
    LONGLONG value = 0;
    EXPECT_EQ(filter.control->SetName(nullptr), E_POINTER);
    EXPECT_EQ(filter.control->GetName(nullptr), E_POINTER);
    EXPECT_EQ(filter.control->OpenResultFile(nullptr), E_POINTER);
    EXPECT_EQ(filter.control->GetLastSegment(nullptr), E_POINTER);
    EXPECT_EQ(filter.control->GetSecondResults(nullptr), E_POINTER);
    // Each argument is null in turn while the other is valid, so both tests for null are
    // exercised.
    EXPECT_EQ(filter.control->GetTimeRange(nullptr, &value), E_POINTER);
    EXPECT_EQ(filter.control->GetTimeRange(&value, nullptr), E_POINTER);
    EXPECT_EQ(filter.control->GetLastSampleTime(nullptr), E_POINTER);
    void* none = nullptr;
    EXPECT_EQ(filter.base->QueryInterface(IID_IAudioAnalysisControl, nullptr), E_POINTER);
    EXPECT_EQ(filter.base->QueryInterface(IID_IClassFactory, &none), E_NOINTERFACE);
}

TEST_F(ControlTest, LastSampleTimeFollowsSamplesAndIsClearedByTheStretchMethods) {
    TestFilter filter;
    // The sample runs from 5 s to 5.5 s. The value read back is 55000000, which is its stop time
    // and not its start.
    SendTimedSample(filter, 5 * kSecond, 55000000);
    EXPECT_EQ(LastSampleTime(filter), 55000000);
    EXPECT_EQ(filter.control->SetTimeRange(0, kSecond), S_OK);
    EXPECT_EQ(LastSampleTime(filter), 0);

    SendTimedSample(filter, 10 * kSecond, 101000000);
    EXPECT_EQ(LastSampleTime(filter), 101000000);
    // A sample without times leaves the recorded ones.
    SamplePool pool(64, 1);
    const uint8_t bytes[4] = {};
    ComPtr<IMediaSample> untimed = pool.Make(bytes, 4);
    ASSERT_EQ(filter.input->Receive(untimed.Get()), S_OK);
    untimed.Reset();
    EXPECT_EQ(LastSampleTime(filter), 101000000);
    // Reading the range must not clear the time; setting it does, as seen above.
    LONGLONG start = 0, stop = 0;
    EXPECT_EQ(filter.control->GetTimeRange(&start, &stop), S_OK);
    EXPECT_EQ(LastSampleTime(filter), 101000000);

    EXPECT_EQ(filter.control->CommitSegment(), S_OK);
    EXPECT_EQ(LastSampleTime(filter), 0);
    // The commit has just set the time to 0, so a new non-zero time is needed, or the 0 after
    // ResetAnalysis would prove nothing.
    SendTimedSample(filter, 1, 2);
    EXPECT_EQ(filter.control->ResetAnalysis(), S_OK);
    EXPECT_EQ(LastSampleTime(filter), 0);
}

TEST_F(ControlTest, TimeRangeIsKeptInWholeSeconds) {
    TestFilter filter;
    struct Case {
        REFERENCE_TIME start, stop;
        LONGLONG startSecond, stopSecond;
    };
    // Fractions are cut off towards zero: 120 s and 5 units give 120, 9999999 units give 0, and
    // -2.5 s gives -2, where rounding down would give -3.
    for (const Case& c : {Case{120 * kSecond + 5, 130 * kSecond, 120, 130}, Case{0, kSecond - 1, 0, 0},
                          Case{-25000000, 3 * kSecond, -2, 3}}) {
        EXPECT_EQ(filter.control->SetTimeRange(c.start, c.stop), S_OK);
        LONGLONG start = 0, stop = 0;
        EXPECT_EQ(filter.control->GetTimeRange(&start, &stop), S_OK);
        EXPECT_EQ(start, c.startSecond);
        EXPECT_EQ(stop, c.stopSecond);
    }
}

TEST_F(ControlTest, CommitStoresASegmentTheHostReadsInPlace) {
    TestFilter filter;
    Accept(filter);
    FeedThroughPin(filter.input.Get(), Music(), 17640);
    // The samples are already analysed at this point. The range says which seconds the five
    // results stand for, here 20 to 25.
    ASSERT_EQ(filter.control->SetTimeRange(20 * kSecond, 25 * kSecond), S_OK);
    // A copy taken before the commit, to show below that labelling leaves each classId as it was.
    std::vector<SecondResult> before;
    ASSERT_EQ(filter.control->GetSecondResults(&before), S_OK);
    ASSERT_EQ(before.size(), 5u);
    EXPECT_EQ(filter.control->CommitSegment(), S_OK);

    Segment* segment = nullptr;
    ASSERT_EQ(filter.control->GetLastSegment(&segment), S_OK);
    ASSERT_NE(segment, nullptr);
    // The host's view: start at 8, stop at 16, the list at 24.
    const auto* raw = reinterpret_cast<const unsigned char*>(segment);
    int64_t start = 0, stop = 0;
    // Copying from fixed offsets bypasses the member names. If a field of Segment moved, named
    // access would still compile and pass, but a host reading by offset would get wrong values,
    // and so would this.
    std::memcpy(&start, raw + 8, 8);
    std::memcpy(&stop, raw + 16, 8);
    EXPECT_EQ(start, 20);
    EXPECT_EQ(stop, 25);
    const auto* list = reinterpret_cast<const std::vector<SecondResult>*>(raw + 24);
    std::vector<SecondResult> labelled;
    ASSERT_EQ(filter.control->GetSecondResults(&labelled), S_OK);
    EXPECT_EQ(*list, labelled);  // the commit labelled the list in place and copied it
    for (size_t i = 0; i < labelled.size(); ++i) EXPECT_EQ(labelled[i].classId, before[i].classId);

    // The same start second again: refused, the store unchanged.
    EXPECT_EQ(filter.control->CommitSegment(), S_FALSE);
    Segment* again = nullptr;
    ASSERT_EQ(filter.control->GetLastSegment(&again), S_OK);
    // The same address and the old stop second show that the refused commit neither added a
    // segment nor changed the last one. S_FALSE is a success code, so a caller testing SUCCEEDED
    // would not notice the refusal.
    EXPECT_EQ(again, segment);
    EXPECT_EQ(again->stopSecond, 25);

    // ResetAnalysis empties the running list of seconds but leaves the committed segments, so the
    // one starting at 20 can still be read.
    EXPECT_EQ(filter.control->ResetAnalysis(), S_OK);
    std::vector<SecondResult> after;
    ASSERT_EQ(filter.control->GetSecondResults(&after), S_OK);
    EXPECT_TRUE(after.empty());
    ASSERT_EQ(filter.control->GetLastSegment(&again), S_OK);
    EXPECT_EQ(again->startSecond, 20);
}

TEST_F(ControlTest, ReportGoesToTheSinkAsTheEngineReports) {
    TestFilter filter;
    Accept(filter);
    FeedThroughPin(filter.input.Get(), Music(), 17640);
    RecordingSink sink;
    ASSERT_EQ(filter.control->SetResultSink(&sink, 0xC0FFEE), S_OK);
    // The order matters: the range must be set before the commit, which stores the results under
    // it, and the report then works from the store.
    ASSERT_EQ(filter.control->SetTimeRange(0, 5 * kSecond), S_OK);
    ASSERT_EQ(filter.control->CommitSegment(), S_OK);
    ASSERT_EQ(filter.control->ReportResults(), S_OK);
    // 882 is the frame size for 44100 samples per second, 44100 * 0.02, and 2 is the number of
    // channels.
    EXPECT_EQ(sink.calls, EngineReport(Music(), 882, 2, 0, 5 * kSecond, 0xC0FFEE));
    // Five seconds give five calls. Without this count, two empty lists would also compare equal.
    EXPECT_EQ(sink.calls.size(), 5u);
    EXPECT_EQ(sink.unexpected, 0);
    // Against the independent implementation's report of the same file.
    EXPECT_EQ(sink.calls, ReportCsv(SignalPath("music-44100-stereo.report.csv"), 0xC0FFEE));

    // A null sink: nothing is called.
    ASSERT_EQ(filter.control->SetResultSink(nullptr, 1), S_OK);
    // Emptied after the sink was removed, so a call found below could only come from the second
    // report.
    sink.calls.clear();
    EXPECT_EQ(filter.control->ReportResults(), S_OK);
    EXPECT_TRUE(sink.calls.empty());
}

TEST_F(ControlTest, NamesUpTo260CharactersWithANarrowForm) {
    TestFilter filter;
    wchar_t name[261] = {};
    EXPECT_EQ(filter.control->SetName(L""), S_OK);
    EXPECT_EQ(filter.control->GetName(name), S_OK);
    EXPECT_STREQ(name, L"");

    // 259 characters and the terminator take 260 bytes in narrow form, the most that is accepted.
    const std::wstring longest(259, L'n');
    EXPECT_EQ(filter.control->SetName(longest.c_str()), S_OK);
    ASSERT_EQ(filter.control->GetName(name), S_OK);
    EXPECT_EQ(std::wstring(name), longest);

    // 260 characters need 261 narrow bytes; 261 are too many: the name stays.
    EXPECT_EQ(filter.control->SetName(std::wstring(260, L'x').c_str()), kInvalidName);
    ASSERT_EQ(filter.control->GetName(name), S_OK);
    EXPECT_EQ(std::wstring(name), longest);
    // The two lengths fail for different reasons: 260 characters pass the limit on length and fail
    // on the narrow form, while 261 already exceed that limit and get the other code.
    EXPECT_EQ(filter.control->SetName(std::wstring(261, L'y').c_str()), kNameTooLong);
    ASSERT_EQ(filter.control->GetName(name), S_OK);
    EXPECT_EQ(std::wstring(name), longest);

}

TEST_F(ControlTest, NamesWhoseNarrowFormDiffersAreRefusedAndThePreviousNameKept) {
    // What a character becomes in narrow form depends on the system's ANSI code page, so the
    // expectations hold for 1252 alone.
    if (GetACP() != 1252) GTEST_SKIP() << "the cases are for code page 1252, not " << GetACP();
    TestFilter filter;
    wchar_t name[261] = {};
    const std::wstring longest(259, L'n');
    ASSERT_EQ(filter.control->SetName(longest.c_str()), S_OK);
    // Look-alikes (best fit) and default characters would make another name.
    for (const wchar_t* lossy : {L"\u4e2d\u6587", L"\u03a9mega", L"a\uff3cb"}) {
        // In code page 1252 the Chinese characters have no counterpart, the omega is best-fitted
        // to O and U+FF3C to a backslash, which would turn a plain name into a path.
        EXPECT_EQ(filter.control->SetName(lossy), kInvalidName) << GetACP();
        ASSERT_EQ(filter.control->GetName(name), S_OK);
        EXPECT_EQ(std::wstring(name), longest);
    }
    // This accented letter has its own byte in code page 1252, so the name survives the way there
    // and back.
    EXPECT_EQ(filter.control->SetName(L"caf\u00e9"), S_OK);
    ASSERT_EQ(filter.control->GetName(name), S_OK);
    EXPECT_STREQ(name, L"caf\u00e9");
}

// Gives each test a folder of its own with a copy of the example result file, so that the filter
// opens and holds the copy and never the conformance original. The bytes read at the start are
// kept for comparison after the filter has had the file open.
class ResultFileTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        folder = MakeTempFolder("resultfile");
        original = ReadFileBytes(std::string(HARKWAVE_CONFORMANCE_DIR) + "/result-files/example.txt");
        path = folder + "\\example.txt";
        WriteFileBytes(path, original);
    }
    // RemoveDirectory takes only an empty folder, so both possible files are deleted first. A
    // missing created.txt just makes its delete fail, and the result is not looked at. The filter
    // must be gone by now, since a held file cannot be deleted.
    void TearDown() override {
        DeleteFileA(path.c_str());
        DeleteFileA((folder + "\\created.txt").c_str());
        RemoveDirectoryA(folder.c_str());
        ControlTest::TearDown();
    }
    // Widens char by char without a code page conversion, so the path must be plain ASCII.
    static std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }
    // The example's last segment runs from 10 to 12 and has one result for each of its two
    // seconds.
    void ExpectStoreIsTheExample(TestFilter& f) {
        Segment* segment = nullptr;
        ASSERT_EQ(f.control->GetLastSegment(&segment), S_OK);
        EXPECT_EQ(segment->startSecond, 10);
        EXPECT_EQ(segment->stopSecond, 12);
        EXPECT_EQ(segment->results.size(), 2u);
    }
    std::string folder, path, original;
};

TEST_F(ResultFileTest, ReplacesTheStoreKeepsTheContentsAndHoldsTheFile) {
    TestFilter filter;
    // Sets the time to 7 first, so that the 0 after opening shows that OpenResultFile cleared it.
    SendTimedSample(filter, 0, 7);
    ASSERT_EQ(filter.control->OpenResultFile(Wide(path).c_str()), S_OK);
    EXPECT_EQ(LastSampleTime(filter), 0);
    ExpectStoreIsTheExample(filter);
    EXPECT_EQ(ReadFileBytes(path), original);

    // The reader asks to read and tolerates other writers, so it does not itself conflict with the
    // filter's handle. Its success shows that the filter shares the file for reading.
    HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE);
    if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
    // The same sharing flags with write access must fail, so the refusal comes from the filter's
    // handle, which does not share writing.
    HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    // Deleting needs every open handle to share deletion, and the filter's does not.
    EXPECT_FALSE(DeleteFileA(path.c_str()));

    // Reported once a type was accepted, as the independent implementation does.
    RecordingSink sink;
    filter.control->SetResultSink(&sink, 3);
    // The store is full and the sink is set, yet with no type accepted the report succeeds without
    // a call.
    EXPECT_EQ(filter.control->ReportResults(), S_OK);
    EXPECT_TRUE(sink.calls.empty());
    Accept(filter);
    EXPECT_EQ(filter.control->ReportResults(), S_OK);
    EXPECT_EQ(sink.calls, ReportCsv(std::string(HARKWAVE_CONFORMANCE_DIR) + "/result-files/example.report.csv", 3));
}

TEST_F(ResultFileTest, UnconfiguredReportLeavesTouchingSegmentsUnmerged) {
    const std::string chain = folder + "\\created.txt";
    // The copy takes the name created.txt because TearDown deletes that file.
    WriteFileBytes(chain, ReadFileBytes(std::string(HARKWAVE_CONFORMANCE_DIR) + "/result-files/merge-chain.txt"));
    TestFilter filter;
    RecordingSink sink;
    filter.control->SetResultSink(&sink, 1);
    ASSERT_EQ(filter.control->OpenResultFile(Wide(chain).c_str()), S_OK);
    EXPECT_EQ(filter.control->ReportResults(), S_OK);
    EXPECT_TRUE(sink.calls.empty());
    Segment* segment = nullptr;
    ASSERT_EQ(filter.control->GetLastSegment(&segment), S_OK);
    EXPECT_EQ(segment->startSecond, 4);  // three segments still
    // Accepting a type is the one thing that changes between the two reports. The second joins the
    // touching segments in the store itself, so the last segment no longer starts at 4 but spans 0
    // to 5.
    Accept(filter);
    EXPECT_EQ(filter.control->ReportResults(), S_OK);
    // Fetched again and not reused, because the report has rewritten the store since the pointer
    // was obtained.
    ASSERT_EQ(filter.control->GetLastSegment(&segment), S_OK);
    EXPECT_EQ(segment->startSecond, 0);  // joined into one
    EXPECT_EQ(segment->stopSecond, 5);
    EXPECT_EQ(sink.calls,
              ReportCsv(std::string(HARKWAVE_CONFORMANCE_DIR) + "/result-files/merge-chain.report.csv", 1));
}

TEST_F(ResultFileTest, TwiceOnOnePathReadsTheHeldFile) {
    TestFilter filter;
    ASSERT_EQ(filter.control->OpenResultFile(Wide(path).c_str()), S_OK);
    // The first call left the file held against other writers, so this one has to work with the
    // file already held instead of running into that lock.
    ASSERT_EQ(filter.control->OpenResultFile(Wide(path).c_str()), S_OK);
    ExpectStoreIsTheExample(filter);
    EXPECT_EQ(ReadFileBytes(path), original);
}

TEST_F(ResultFileTest, FileIsReleasedWithTheFilter) {
    {
        // The inner scope destroys the filter before the file is tried below.
        TestFilter filter;
        ASSERT_EQ(filter.control->OpenResultFile(Wide(path).c_str()), S_OK);
    }
    // Share mode 0 asks for the file exclusively, so this fails if even one handle to it is still
    // open.
    HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE);
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
}

TEST_F(ResultFileTest, MissingFileIsCreatedEmpty) {
    TestFilter filter;
    const std::string created = folder + "\\created.txt";
    ASSERT_EQ(filter.control->OpenResultFile(Wide(created).c_str()), S_OK);
    EXPECT_EQ(GetFileAttributesA(created.c_str()) != INVALID_FILE_ATTRIBUTES, true);
    EXPECT_EQ(ReadFileBytes(created), "");
    Segment* segment = nullptr;
    // An empty file gives an empty store, and the answer is the same as from a new filter.
    EXPECT_EQ(filter.control->GetLastSegment(&segment), E_FAIL);
}

TEST_F(ResultFileTest, MissingFolderFailsAndChangesNothing) {
    TestFilter filter;
    ASSERT_EQ(filter.control->OpenResultFile(Wide(path).c_str()), S_OK);
    // A successful open would clear this time, so finding 99 afterwards shows that the failed one
    // stopped before changing anything.
    SendTimedSample(filter, 0, 99);
    const std::string nowhere = folder + "\\missing\\results.txt";
    // A missing file is created, but a missing folder is not.
    EXPECT_EQ(filter.control->OpenResultFile(Wide(nowhere).c_str()), kPathNotFound);
    EXPECT_EQ(LastSampleTime(filter), 99);
    ExpectStoreIsTheExample(filter);
    // The earlier file is still held.
    HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
}

TEST_F(ResultFileTest, PathOver259CharactersChangesNothing) {
    TestFilter filter;
    ASSERT_EQ(filter.control->OpenResultFile(Wide(path).c_str()), S_OK);
    // The 300 characters exceed the limit on their own, however short the folder's path is. The
    // answer is kInvalidName, while SetName gives kNameTooLong for 261 characters.
    const std::wstring tooLong = Wide(folder) + L"\\" + std::wstring(300, L'p');
    EXPECT_EQ(filter.control->OpenResultFile(tooLong.c_str()), kInvalidName);
    ExpectStoreIsTheExample(filter);
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class PositionTest : public ControlTest {};

TEST_F(PositionTest, OnePassThruForwardingUpstream) {
    TestFilter filter;
    ComPtr<IMediaPosition> first, second;
    ASSERT_EQ(filter.base.As(IID_IMediaPosition, &first), S_OK);
    ASSERT_EQ(filter.base.As(IID_IMediaPosition, &second), S_OK);
    // Equal pointers show that the filter keeps one pass-through object and does not make a new
    // one for each query.
    EXPECT_EQ(first.Get(), second.Get());
    ComPtr<IMediaSeeking> seeking;
    ASSERT_EQ(filter.control.As(IID_IMediaSeeking, &seeking), S_OK);
    ComPtr<IUnknown> identity, filterIdentity;
    ASSERT_EQ(seeking.As(IID_IUnknown, &identity), S_OK);
    ASSERT_EQ(filter.base.As(IID_IUnknown, &filterIdentity), S_OK);
    // COM requires all interfaces of an object to lead to the same IUnknown. The pass-through must
    // therefore answer with the filter's identity and not its own, and from it the control
    // interface must be reachable again.
    EXPECT_EQ(identity.Get(), filterIdentity.Get());
    ComPtr<IAudioAnalysisControl> back;
    EXPECT_EQ(seeking.As(IID_IAudioAnalysisControl, &back), S_OK);

    LONGLONG duration = 0;
    // Without a connection there is no upstream pin to ask.
    EXPECT_EQ(seeking->GetDuration(&duration), VFW_E_NOT_CONNECTED);
    FakeOutputPin upstream;
    ASSERT_EQ(ConnectUpstream(filter, upstream, TestMediaType::Pcm(48000, 1, 16)), S_OK);
    EXPECT_EQ(seeking->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, FakeOutputPin::kDuration);
    REFTIME length = 0;
    EXPECT_EQ(first->get_Duration(&length), E_NOTIMPL);  // the fake pin has no IMediaPosition
    // Starts at 5, so the 0 must have been written by the call.
    UINT count = 5;
    EXPECT_EQ(first->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    // The fake pin is declared after the filter and is destroyed before it, so the filter's pin
    // has to let go of it first.
    filter.pin->Disconnect();
}

TEST_F(PositionTest, PassThruWithoutAPinFails) {
    HRESULT hr = S_OK;
    // A constructor cannot return a code, so the null pin is reported through hr. The object still
    // exists, and its methods give the same error.
    CPosPassThru passThru(nullptr, nullptr, &hr, nullptr);
    EXPECT_EQ(hr, E_POINTER);
    LONGLONG duration = 0;
    EXPECT_EQ(passThru.GetDuration(&duration), E_POINTER);
}

}  // namespace

namespace {

// A host's sink that writes AddResult alone.
class OnlyAddResult : public CAnalysisResultSinkBase {
public:
    HRESULT STDMETHODCALLTYPE AddResult(DWORD cookie, LONG constant, REFERENCE_TIME time, LONG value) override {
        calls.push_back({cookie, constant, time, value});
        return S_OK;
    }
    // Filled in call order, which the comparison with the CSV rows relies on.
    std::vector<ReportedCall> calls;
};

TEST_F(ResultFileTest, ASinkBuiltOnTheBaseClassReceivesTheReport) {
    OnlyAddResult sink;
    IAnalysisResultSink* itf = nullptr;
    ASSERT_EQ(sink.QueryInterface(IID_IAnalysisResultSink, reinterpret_cast<void**>(&itf)), S_OK);
    EXPECT_EQ(itf, static_cast<IAnalysisResultSink*>(&sink));
    IUnknown* unknown = nullptr;
    ASSERT_EQ(sink.QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(unknown, static_cast<IUnknown*>(itf));
    // Starts non-null, so that the refused query can be seen to set it to null.
    void* other = &sink;
    EXPECT_EQ(sink.QueryInterface(IID_IAudioAnalysisControl, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    // The count starts at 1 for the object itself and two queries raise it to 3, so the releases
    // return 2 and 1. The last reference is never released, because the sink lives on the stack.
    // That is also why itf may still be used below.
    EXPECT_EQ(itf->Release(), 2u);
    EXPECT_EQ(unknown->Release(), 1u);
    // The base class answers the methods that this sink does not override.
    EXPECT_EQ(itf->Reserved1(), E_NOTIMPL);
    EXPECT_EQ(itf->Reserved11(), E_NOTIMPL);

    TestFilter filter;
    Accept(filter);
    ASSERT_EQ(filter.control->OpenResultFile(Wide(path).c_str()), S_OK);
    ASSERT_EQ(filter.control->SetResultSink(itf, 6), S_OK);
    EXPECT_EQ(filter.control->ReportResults(), S_OK);
    EXPECT_EQ(sink.calls, ReportCsv(std::string(HARKWAVE_CONFORMANCE_DIR) + "/result-files/example.report.csv", 6));
}

}  // namespace
