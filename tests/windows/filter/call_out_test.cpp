// The filter holds no lock while it calls out: the host's sink may block,
// call back into the filter from any thread and wait for that call, or drop
// the host's last reference, and the graph may take the filter's lock while
// it handles the end of the stream. Each test lets the pattern deadlock-free
// code survives finish at once and gives a locked filter 10 s to show itself.
#include <gtest/gtest.h>
#include <evcode.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "windows/framework/unknown.h"
#include "tests/windows/filter/test_support.h"

namespace {

constexpr DWORD kPatience = 10000;  // ms; only a lock held across the call waits this long

// A manual-reset event owned by its object.
class Event {
public:
    Event() : handle(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Event() { CloseHandle(handle); }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    void Set() { SetEvent(handle); }
    bool Wait(DWORD ms = kPatience) { return WaitForSingleObject(handle, ms) == WAIT_OBJECT_0; }

private:
    HANDLE handle;
};

// A sink that runs `onCall` for each AddResult, then records the call.
template <typename OnCall>
class CallbackSink : public RecordingSink {
public:
    explicit CallbackSink(OnCall f) : onCall(f) {}
    HRESULT STDMETHODCALLTYPE AddResult(DWORD cookie, LONG constant, REFERENCE_TIME time, LONG value) override {
        onCall(calls.size());
        return RecordingSink::AddResult(cookie, constant, time, value);
    }

private:
    OnCall onCall;
};
template <typename OnCall>
CallbackSink<OnCall> MakeSink(OnCall f) {
    return CallbackSink<OnCall>(f);
}

std::string Conformance(const char* name) {
    return ReadFileBytes(std::string(HARKWAVE_CONFORMANCE_DIR) + "/result-files/" + name);
}

class CallOutTest : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        folder = MakeTempFolder("callout");
        examplePath = folder + "\\example.txt";
        chainPath = folder + "\\chain.txt";
        WriteFileBytes(examplePath, Conformance("example.txt"));
        WriteFileBytes(chainPath, Conformance("merge-chain.txt"));
    }
    void TearDown() override {
        DeleteFileA(examplePath.c_str());
        DeleteFileA(chainPath.c_str());
        RemoveDirectoryA(folder.c_str());
        CoUninitialize();
    }
    // A configured filter whose store is a result file's; the calls its report makes.
    std::vector<ReportedCall> Prepare(TestFilter& f, const std::string& path, DWORD cookie) {
        TestMediaType type = TestMediaType::Pcm(44100, 2, 16);
        EXPECT_EQ(f.pin->QueryAccept(&type.mt), S_OK);
        EXPECT_EQ(f.control->OpenResultFile(std::wstring(path.begin(), path.end()).c_str()), S_OK);
        RecordingSink plain;
        EXPECT_EQ(f.control->SetResultSink(&plain, cookie), S_OK);
        EXPECT_EQ(f.control->ReportResults(), S_OK);
        EXPECT_FALSE(plain.calls.empty());
        // The store as the file has it again, for the report under test.
        EXPECT_EQ(f.control->OpenResultFile(std::wstring(path.begin(), path.end()).c_str()), S_OK);
        return plain.calls;
    }
    static void SendSample(TestFilter& f, REFERENCE_TIME stop) {
        SamplePool pool(64, 1);
        const uint8_t bytes[8] = {};
        ComPtr<IMediaSample> sample = pool.Make(bytes, 8, 0, stop, true);
        EXPECT_EQ(f.input->Receive(sample.Get()), S_OK);
    }
    std::string folder, examplePath, chainPath;
};

TEST_F(CallOutTest, SamplesAreReceivedWhileTheSinkBlocks) {
    TestFilter filter;
    const std::vector<ReportedCall> expected = Prepare(filter, chainPath, 7);
    Event inside, received;
    bool receivedInTime = false;
    auto sink = MakeSink([&](size_t n) {
        if (n != 0) return;
        inside.Set();
        receivedInTime = received.Wait();
    });
    std::thread streaming([&] {
        if (!inside.Wait()) return;
        SendSample(filter, 5);  // the streaming thread, while the sink keeps the report waiting
        received.Set();
    });
    ASSERT_EQ(filter.control->SetResultSink(&sink, 7), S_OK);
    EXPECT_EQ(filter.control->ReportResults(), S_OK);
    streaming.join();
    EXPECT_TRUE(receivedInTime);
    EXPECT_EQ(sink.calls, expected);
    REFERENCE_TIME last = 0;
    EXPECT_EQ(filter.control->GetLastSampleTime(&last), S_OK);
    EXPECT_EQ(last, 5);
}

// The host's user-interface thread: a window whose procedure handles each
// result the sink sends it, calling back into the filter, and a loop that
// polls the filter's progress between messages.
class UiThread {
public:
    explicit UiThread(IAudioAnalysisControl* c) : control(c), thread([this] { Run(); }) { ready.Wait(); }
    ~UiThread() {
        if (window) PostMessageW(window, WM_QUIT, 0, 0);
        PostThreadMessageW(threadId, WM_QUIT, 0, 0);
        thread.join();
    }
    HWND Window() const { return window; }
    std::vector<ReportedCall> received;
    std::atomic<long> polls{0};
    std::atomic<bool> callBackFailed{false};

private:
    static LRESULT CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        auto* self = reinterpret_cast<UiThread*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (message == WM_APP && self) {
            // Calls back into the control interface while the sink waits for it.
            REFERENCE_TIME last = 0;
            std::vector<SecondResult> seconds;
            if (self->control->GetLastSampleTime(&last) != S_OK ||
                self->control->GetSecondResults(&seconds) != S_OK) {
                self->callBackFailed = true;
            }
            const auto* call = reinterpret_cast<const ReportedCall*>(lParam);
            self->received.push_back(*call);
            return static_cast<LRESULT>(wParam) + 1;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    void Run() {
        threadId = GetCurrentThreadId();
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"HarkwaveCallOutTest";
        RegisterClassW(&windowClass);
        window = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 windowClass.hInstance, nullptr);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        ready.Set();
        for (;;) {
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                if (message.message == WM_QUIT) {
                    DestroyWindow(window);
                    return;
                }
                DispatchMessageW(&message);
            }
            REFERENCE_TIME progress = 0;
            control->GetLastSampleTime(&progress);  // the progress bar
            ++polls;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
        }
    }

    IAudioAnalysisControl* control;
    Event ready;
    HWND window = nullptr;
    DWORD threadId = 0;
    std::thread thread;
};

TEST_F(CallOutTest, ASinkThatHandsEachResultToAPollingUiThreadDoesNotDeadlock) {
    TestFilter filter;
    const std::vector<ReportedCall> expected = Prepare(filter, chainPath, 9);
    UiThread ui(filter.control.Get());
    ASSERT_NE(ui.Window(), nullptr);
    size_t delivered = 0;
    bool pollsWentOn = true;
    struct Forwarder : public RecordingSink {
        HWND window;
        size_t* delivered;
        UiThread* ui;
        bool* pollsWentOn;
        HRESULT STDMETHODCALLTYPE AddResult(DWORD cookie, LONG constant, REFERENCE_TIME time, LONG value) override {
            const ReportedCall call{cookie, constant, time, value};
            DWORD_PTR answer = 0;
            if (*delivered == calls.size() && SendMessageTimeoutW(window, WM_APP, calls.size(), reinterpret_cast<LPARAM>(&call), SMTO_NORMAL,
                                    kPatience, &answer) &&
                answer == calls.size() + 1) {
                ++*delivered;
            }
            // The progress poll goes on during the report.
            const long before = ui->polls;
            const DWORD start = GetTickCount();
            while (*pollsWentOn && ui->polls < before + 2 && GetTickCount() - start < kPatience) Sleep(1);
            if (ui->polls < before + 2) *pollsWentOn = false;
            return RecordingSink::AddResult(cookie, constant, time, value);
        }
    } forwarder;
    forwarder.window = ui.Window();
    forwarder.delivered = &delivered;
    forwarder.ui = &ui;
    forwarder.pollsWentOn = &pollsWentOn;
    ASSERT_EQ(filter.control->SetResultSink(&forwarder, 9), S_OK);
    EXPECT_EQ(filter.control->ReportResults(), S_OK);
    EXPECT_EQ(delivered, expected.size());
    EXPECT_TRUE(pollsWentOn);
    EXPECT_FALSE(ui.callBackFailed);
    EXPECT_EQ(forwarder.calls, expected);
    EXPECT_EQ(ui.received, expected);
}

TEST_F(CallOutTest, ChangesMadeFromInsideTheSinkShowInTheNextReportNotThisOne) {
    TestFilter filter;
    const std::vector<ReportedCall> chain = Prepare(filter, chainPath, 3);
    const std::wstring example(examplePath.begin(), examplePath.end());
    HRESULT reopened = E_UNEXPECTED;
    RecordingSink next;
    auto sink = MakeSink([&](size_t n) {
        if (n != 0) return;
        reopened = filter.control->OpenResultFile(example.c_str());
        filter.control->SetResultSink(&next, 3);
    });
    ASSERT_EQ(filter.control->SetResultSink(&sink, 3), S_OK);
    EXPECT_EQ(filter.control->ReportResults(), S_OK);
    EXPECT_EQ(reopened, S_OK);
    EXPECT_EQ(sink.calls, chain);  // all of them, to the sink the report began with
    EXPECT_TRUE(next.calls.empty());

    EXPECT_EQ(filter.control->ReportResults(), S_OK);
    ASSERT_EQ(next.calls.size(), 2u);  // the example's two seconds
    EXPECT_EQ(next.calls[0].time, 10 * 10000000LL);
}

TEST_F(CallOutTest, TheFilterOutlivesASinkThatDropsTheLastReference) {
    auto* filter = new TestFilter;
    const std::vector<ReportedCall> expected = Prepare(*filter, chainPath, 4);
    const LONG objectsBefore = CUnknown::ObjectsActive();
    IAudioAnalysisControl* control = filter->control.Get();
    LONG objectsDuringTheReport = 0;
    auto sink = MakeSink([&](size_t n) {
        if (n == 0) {
            delete filter;  // every reference the host had
            filter = nullptr;
        } else if (n == 1) {
            objectsDuringTheReport = CUnknown::ObjectsActive();
        }
    });
    ASSERT_EQ(control->SetResultSink(&sink, 4), S_OK);
    EXPECT_EQ(control->ReportResults(), S_OK);
    ASSERT_GE(expected.size(), 2u);
    EXPECT_EQ(sink.calls, expected);
    EXPECT_EQ(objectsDuringTheReport, objectsBefore);  // alive while the report runs
    EXPECT_LT(CUnknown::ObjectsActive(), objectsBefore);  // gone once it ended
}

// A graph whose event handling needs the filter's lock on another thread
// (as a graph does that stops its filters while it handles an event).
class LockingGraph : public FakeGraph {
public:
    HRESULT STDMETHODCALLTYPE Notify(LONG code, LONG_PTR param1, LONG_PTR param2) override {
        other = std::thread([this] {
            ComPtr<IPin> pin;
            filter->FindPin(L"Input", pin.Put());  // takes the filter's lock
            done.Set();
        });
        if (!done.Wait()) lockFreeNotifications = false;
        return FakeGraph::Notify(code, param1, param2);
    }
    // After the notifying call returned: a held lock is free by then.
    void Join() {
        if (other.joinable()) other.join();
    }
    IBaseFilter* filter = nullptr;
    bool lockFreeNotifications = true;

private:
    Event done;
    std::thread other;
};

TEST_F(CallOutTest, EndOfStreamNotifiesTheGraphWithoutTheFilterLock) {
    TestFilter filter;
    LockingGraph graph;
    graph.filter = filter.base.Get();
    ASSERT_EQ(filter.base->JoinFilterGraph(&graph, L"events"), S_OK);
    FakeOutputPin upstream;
    ASSERT_EQ(ConnectUpstream(filter, upstream, TestMediaType::Pcm(44100, 2, 16)), S_OK);
    ASSERT_EQ(filter.base->Run(0), S_OK);
    EXPECT_EQ(filter.pin->EndOfStream(), S_OK);
    graph.Join();
    EXPECT_EQ(graph.completeEvents, 1);
    EXPECT_TRUE(graph.lockFreeNotifications);
    filter.base->Stop();
    filter.pin->Disconnect();
    filter.base->JoinFilterGraph(nullptr, nullptr);
}

}  // namespace
