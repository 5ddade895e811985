// Ctrl-C on a live pipe: harkwave, reading from a pipe whose writer has gone
// quiet, gets SIGINT (sent to its own pid) and still reports every second it
// read, exactly as a run on those bytes alone does, with exit status 130. A
// second SIGINT ends it at once, even while it waits to write an output.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/synthetic_pcm.h"

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr size_t kSecondBytes = kRate * kChannels * 2;

std::string Scratch(const std::string& name) {
    static const std::string unique = std::to_string(std::random_device()());
    return ::testing::TempDir() + "harkwave-interrupt-" + unique + "-" + name;
}

// A started harkwave with a pipe on standard input and standard output.
class Child {
public:
    explicit Child(const std::vector<std::string>& args) : errorsPath_(Scratch("stderr")) {
        int in[2];
        int out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            close(in[0]), close(in[1]), close(out[0]), close(out[1]);
            int err = open(errorsPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (err >= 0) dup2(err, 2);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(HARKWAVE_PROGRAM));
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(HARKWAVE_PROGRAM, argv.data());
            _exit(127);
        }
        // The read end stays open here too: it tells how much is still unread.
        pipeReadEnd_ = in[0];
        input_ = in[1];
        output_ = out[0];
        close(out[1]);
    }
    // Standard input from another program (its standard output), instead
    // of from this test.
    bool FeedFrom(const std::vector<std::string>& writer) {
        writer_ = fork();
        if (writer_ == 0) {
            dup2(input_, 1);
            int quiet = open("/dev/null", O_WRONLY);
            if (quiet >= 0) dup2(quiet, 2);
            close(input_);
            close(output_);
            close(pipeReadEnd_);
            std::vector<char*> argv;
            for (const std::string& a : writer) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(input_);
        input_ = -1;
        return writer_ > 0;
    }

    ~Child() {
        if (writer_ > 0) {
            kill(writer_, SIGKILL);
            waitpid(writer_, nullptr, 0);
        }
        if (input_ >= 0) close(input_);
        if (output_ >= 0) close(output_);
        if (pipeReadEnd_ >= 0) close(pipeReadEnd_);
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::remove(errorsPath_.c_str());
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool Started() const { return pid_ > 0 && input_ >= 0; }

    bool Write(const std::vector<unsigned char>& bytes, size_t size) {
        for (size_t done = 0; done < size;) {
            ssize_t n = write(input_, bytes.data() + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    // Until harkwave has taken every byte out of the pipe.
    void WaitUntilDrained() {
        for (;;) {
            int unread = 0;
            if (ioctl(pipeReadEnd_, FIONREAD, &unread) != 0 || unread == 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    void Interrupt() { kill(pid_, SIGINT); }

    // The end of standard input.
    void CloseInput() {
        if (input_ >= 0) close(input_);
        input_ = -1;
    }

    // Reads standard output until `bytes` came, or to its end when 0.
    std::string ReadOutput(size_t bytes = 0) {
        char buffer[4096];
        while (bytes == 0 || text_.size() < bytes) {
            ssize_t n = read(output_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            text_.append(buffer, static_cast<size_t>(n));
        }
        return text_;
    }

    // What harkwave wrote on standard error.
    std::string Errors() const;

    int Wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }
    // Wait, for at most `seconds`; -1 when the child still runs then.
    int WaitFor(double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

private:
    std::string errorsPath_;  // made before the fork: the child writes where the parent reads
    pid_t pid_ = -1;
    pid_t writer_ = -1;
    int input_ = -1;
    int output_ = -1;
    int pipeReadEnd_ = -1;
    bool reaped_ = false;
    std::string text_;
};

std::string ReadFile(const std::string& path) {
    std::string text;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
    std::fclose(f);
    return text;
}

std::string Child::Errors() const { return ReadFile(errorsPath_); }

// What harkwave reports for exactly these bytes, from a file.
std::string ReportOf(const std::vector<unsigned char>& pcm, size_t size) {
    const std::string path = Scratch("prefix.raw");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return "cannot write " + path;
    std::fwrite(pcm.data(), 1, size, f);
    std::fclose(f);
    const std::string command = std::string(HARKWAVE_PROGRAM) + " analyze --csv --raw --rate 44100 --channels 2 '" +
                                path + "'";
    std::string text;
    if (std::FILE* p = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) text.append(buffer, n);
        pclose(p);
    }
    std::remove(path.c_str());
    return text;
}

class InterruptThreads : public ::testing::TestWithParam<const char*> {};

TEST_P(InterruptThreads, FirstInterruptReportsEverySecondRead) {
    const std::vector<unsigned char> pcm = SyntheticPcm(kRate, kChannels, 8.0, 7);
    const size_t sent = 5 * kSecondBytes + kSecondBytes / 2;  // 5.5 s, then the writer goes quiet
    const std::string expected = ReportOf(pcm, sent);
    ASSERT_NE(expected.find("40000000,"), std::string::npos) << expected;

    Child child({"analyze", "--csv", "--raw", "--rate", "44100", "--channels", "2", "--threads", GetParam(), "-"});
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.Write(pcm, sent));
    child.WaitUntilDrained();
    child.Interrupt();
    EXPECT_EQ(child.ReadOutput(), expected);
    EXPECT_EQ(child.Wait(), 130);
    const std::string err = child.Errors();
    EXPECT_NE(err.find("(standard input): interrupted after 5.50 s of audio"), std::string::npos) << err;
}

// One analysing thread (a second one reads ahead) and several.
INSTANTIATE_TEST_SUITE_P(Threads, InterruptThreads, ::testing::Values("1", "4"));

TEST(Interrupt, InputsNotStartedAreLeftOut) {
    // A file, then the stalled pipe, then a file that never starts.
    const std::vector<unsigned char> first = SyntheticPcm(kRate, kChannels, 3.0, 5);
    const std::vector<unsigned char> live = SyntheticPcm(kRate, kChannels, 6.0, 9);
    const std::string firstPath = Scratch("first.raw");
    std::FILE* f = std::fopen(firstPath.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(first.data(), 1, first.size(), f);
    std::fclose(f);
    const size_t sent = 2 * kSecondBytes + 1000;
    // Several inputs: one header, and each row with its input's name.
    std::string expected = "file,time,value\n";
    for (const auto& input : {std::make_pair(firstPath, ReportOf(first, first.size())),
                              std::make_pair(std::string("(standard input)"), ReportOf(live, sent))}) {
        const std::string& rows = input.second;
        for (size_t at = rows.find('\n') + 1; at < rows.size();) {
            const size_t end = rows.find('\n', at) + 1;
            expected += input.first + "," + rows.substr(at, end - at);
            at = end;
        }
    }

    Child child({"analyze", "--csv", "--raw", "--rate", "44100", "--channels", "2", "--threads", "1", firstPath, "-",
                 firstPath});
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.Write(live, sent));
    child.WaitUntilDrained();
    child.Interrupt();
    EXPECT_EQ(child.ReadOutput(), expected);
    EXPECT_EQ(child.Wait(), 130);
    const std::string err = child.Errors();
    EXPECT_NE(err.find("harkwave: interrupted; 1 input not analysed"), std::string::npos) << err;
    std::remove(firstPath.c_str());
}

TEST(Interrupt, FfmpegInRealTimeGivesTheSecondsUpToTheInterrupt) {
    // ffmpeg -re ... -f wav - | harkwave analyze --csv -, Ctrl-C after a while:
    // the report is that of the seconds that came, as a file of them alone gives.
    const char* ffmpeg = "/usr/bin/ffmpeg";
    if (access(ffmpeg, X_OK) != 0) GTEST_SKIP() << "no " << ffmpeg;
    const std::string sample = std::string(HARKWAVE_SOURCE_DIR) + "/samples/harkwave-sample.wav";
    Child child({"analyze", "--csv", "-"});
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.FeedFrom({ffmpeg, "-nostdin", "-re", "-i", sample, "-f", "wav", "-"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // a few seconds come in
    child.Interrupt();
    const std::string out = child.ReadOutput();
    ASSERT_EQ(child.Wait(), 130);
    const std::string err = child.Errors();
    const std::string::size_type at = err.find("(standard input): interrupted after ");
    ASSERT_NE(at, std::string::npos) << err;
    const double seconds = std::stod(err.substr(at + std::strlen("(standard input): interrupted after ")));
    const int whole = static_cast<int>(seconds);
    ASSERT_GE(whole, 1) << err;
    ASSERT_LT(whole, 26) << err;

    // The same seconds cut from the sample by ffmpeg itself, analysed from a file.
    const std::string cut = Scratch("cut.wav");
    const std::string command = std::string(ffmpeg) + " -nostdin -loglevel error -y -i '" + sample + "' -t " +
                                std::to_string(whole) + " '" + cut + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::string expected;
    if (std::FILE* p = popen((std::string(HARKWAVE_PROGRAM) + " analyze --csv '" + cut + "'").c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) expected.append(buffer, n);
        pclose(p);
    }
    std::remove(cut.c_str());
    EXPECT_EQ(out, expected) << err;
}

TEST(Interrupt, TheFirstInterruptEndsTheWaitForAnInputsFirstByte) {
    // Standard input open, nothing written: the header is awaited.
    Child child({"analyze", "--csv", "-"});
    ASSERT_TRUE(child.Started());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    child.Interrupt();
    const int status = child.WaitFor(10);
    if (status == -1) child.Interrupt();  // the second ends it
    EXPECT_EQ(status, 130);
    if (status == -1) child.Wait();
    const std::string err = child.Errors();
    EXPECT_NE(err.find("(standard input): interrupted before its first byte"), std::string::npos) << err;
}

TEST(OutputCheck, AnOutputThatCannotBeWrittenFailsTheInputBeforeItsFirstByte) {
    // A live stream that never ends: the missing folder is found out at once,
    // not after the stream (never, here).
    const std::string save = Scratch("no-such-folder") + "/x.result";
    Child child({"analyze", "--csv", "--save", save, "-"});
    ASSERT_TRUE(child.Started());
    const int status = child.WaitFor(10);
    if (status == -1) child.Interrupt(), child.Interrupt(), child.Wait();
    EXPECT_EQ(status, 1);
    const std::string err = child.Errors();
    EXPECT_NE(err.find("(standard input): cannot write " + save + ": No such file or directory"), std::string::npos)
        << err;
}

TEST(Interrupt, TheFirstInterruptEndsTheWaitForAFifoOutputsReader) {
    // The whole input is read; then the result waits for a reader of the
    // FIFO that never comes, until the first Ctrl-C.
    const std::string fifo = Scratch("unread-output.fifo");
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<unsigned char> pcm = SyntheticPcm(kRate, kChannels, 2.0, 13);
    const std::string expected = ReportOf(pcm, pcm.size());
    Child child({"analyze", "--csv", "--raw", "--rate", "44100", "--channels", "2", "--labels", fifo, "-"});
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.Write(pcm, pcm.size()));
    child.CloseInput();
    EXPECT_EQ(child.ReadOutput(expected.size()), expected);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    child.Interrupt();
    const int status = child.WaitFor(10);
    if (status == -1) child.Interrupt(), child.Wait();
    EXPECT_EQ(status, 130);
    std::remove(fifo.c_str());
}

TEST(Interrupt, SecondInterruptEndsAtOnce) {
    // The result goes to a FIFO nobody reads: after the first SIGINT the run
    // reports, then would wait to open it (the first SIGINT ends that wait
    // too, see above); a second SIGINT on top still ends with 130.
    const std::string fifo = Scratch("never-read.fifo");
    std::remove(fifo.c_str());
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<unsigned char> pcm = SyntheticPcm(kRate, kChannels, 3.0, 11);
    const std::string expected = ReportOf(pcm, pcm.size());

    Child child({"analyze", "--csv", "--raw", "--rate", "44100", "--channels", "2", "--save", fifo, "-"});
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(child.Write(pcm, pcm.size()));
    child.WaitUntilDrained();
    child.Interrupt();
    // The report comes before the result file: once it is here, the first
    // SIGINT has been taken.
    EXPECT_EQ(child.ReadOutput(expected.size()), expected);
    child.Interrupt();
    EXPECT_EQ(child.Wait(), 130);
    std::remove(fifo.c_str());
}

}  // namespace
