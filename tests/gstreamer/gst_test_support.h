// Running the harkwave element in tests: GStreamer set up with the system's
// plugins and the freshly built one, bus messages decoded, conformance files read.
#ifndef HARKWAVE_TESTS_GSTREAMER_GST_TEST_SUPPORT_H
#define HARKWAVE_TESTS_GSTREAMER_GST_TEST_SUPPORT_H

#include <gst/gst.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// gst_init with an own registry, the system plugin folder and the build's
// plugin folder; fails the test when the element is missing or not ours.
void InitGstreamerWithPlugin();

struct SecondMessage {
    GstClockTime timestamp = GST_CLOCK_TIME_NONE;
    GstClockTime streamTime = GST_CLOCK_TIME_NONE;
    GstClockTime runningTime = GST_CLOCK_TIME_NONE;
    int second = -1;
    int classId = 0;
    double confidence = 0.0;
    int value = -1;
    bool hasFeatures = false;
    std::array<double, 7> features{};
};

struct Report {
    std::vector<int64_t> times;  // 100 ns units
    std::vector<int> values;
};

struct BusLog {
    std::vector<SecondMessage> seconds;
    std::vector<Report> reports;
    std::vector<std::string> errors;  // "source: message (debug)"
    bool eos = false;
};

// Decodes harkwave, harkwave-report, error and EOS messages into the log;
// returns false for other messages.
bool Collect(GstMessage* message, BusLog& log);

// Takes every message waiting on the bus into the log.
void DrainBus(GstBus* bus, BusLog& log);

// Runs a gst-launch description from PLAYING to EOS or an error (a description
// that cannot be built, its links refused, is an error too). beforePlay
// runs in PAUSED; onOther sees every message Collect does not take.
BusLog RunPipeline(const std::string& description,
                   const std::function<void(GstElement*)>& beforePlay = {},
                   const std::function<void(GstElement*, GstMessage*)>& onOther = {});

// Conformance signals.
std::string SignalPath(const std::string& name, const std::string& suffix);
struct ExpectedSecond {
    std::array<double, 7> features{};
    int classId = 0;
    double confidence = 0.0;
};
std::vector<ExpectedSecond> ReadFeaturesCsv(const std::string& path);
Report ReadReportCsv(const std::string& path);

// The data chunk of a 16-bit PCM WAV file.
struct WavAudio {
    int rate = 0;
    int channels = 0;
    std::vector<uint8_t> data;
};
WavAudio ReadWav(const std::string& path);

// A fresh folder under the system's temporary folder, removed with its files.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string File(const std::string& name) const { return path + "/" + name; }

private:
    std::string path;
};

#endif
