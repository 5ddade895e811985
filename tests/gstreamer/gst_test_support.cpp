/*
 * Runs pipeline descriptions, turns the messages they post into plain structs, and reads the
 * reference files those structs are compared with. RunPipeline takes messages off the bus and
 * hands them to Collect, which picks a decoder by message type and structure name and appends to a
 * BusLog; what Collect declines goes to the caller's callback. Malformed messages and files are
 * recorded as test failures while the functions still return, with default or partial values.
 * InitGstreamerWithPlugin has to run before a pipeline is built, because it sets the environment
 * that gst_init reads.
 */
#include "tests/gstreamer/gst_test_support.h"

#include <glib/gstdio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

namespace {

// The position here is the index into features, and ReadFeaturesCsv fills the same index from
// column 1 + i. Tests compare by index, so changing the order would pair different features.
constexpr const char* kFeatureFields[7] = {"meanZeroCrossings", "meanThresholdCrossings",
                                           "meanPeriodicity",   "agreementRatio",
                                           "meanMagnitude",     "quietRatio",
                                           "aperiodicRatio"};

// A field that is missing or of another type fails the test and gives GST_CLOCK_TIME_NONE; the
// caller goes on decoding.
GstClockTime GetTime(const GstStructure* s, const char* field) {
    guint64 v = GST_CLOCK_TIME_NONE;
    EXPECT_TRUE(gst_structure_get_uint64(s, field, &v)) << field;
    return v;
}

int GetInt(const GstStructure* s, const char* field) {
    int v = -1;
    EXPECT_TRUE(gst_structure_get_int(s, field, &v)) << field;
    return v;
}

SecondMessage DecodeSecond(const GstStructure* s) {
    SecondMessage m;
    m.timestamp = GetTime(s, "timestamp");
    m.streamTime = GetTime(s, "stream-time");
    m.runningTime = GetTime(s, "running-time");
    m.second = GetInt(s, "second");
    m.classId = GetInt(s, "class");
    m.value = GetInt(s, "value");
    EXPECT_TRUE(gst_structure_get_double(s, "confidence", &m.confidence));
    // The features come all together or not at all. With three of them present, for example, the
    // test fails and hasFeatures stays false.
    int present = 0;
    for (int i = 0; i < 7; ++i)
        if (gst_structure_get_double(s, kFeatureFields[i], &m.features[i])) ++present;
    EXPECT_TRUE(present == 0 || present == 7) << "only " << present << " of the seven features";
    m.hasFeatures = present == 7;
    return m;
}

Report DecodeReport(const GstStructure* s) {
    Report r;
    const GValue* times = gst_structure_get_value(s, "time");
    const GValue* values = gst_structure_get_value(s, "value");
    // Checked first because the array functions below accept nothing but a GstValueArray. The
    // caller gets an empty report along with the failure.
    if (times == nullptr || values == nullptr || !GST_VALUE_HOLDS_ARRAY(times) ||
        !GST_VALUE_HOLDS_ARRAY(values)) {
        ADD_FAILURE() << "harkwave-report without the arrays time and value";
        return r;
    }
    // Each array is read to its own length, so a difference in length is kept in the report for
    // the tests to find.
    for (guint i = 0; i < gst_value_array_get_size(times); ++i) {
        const GValue* v = gst_value_array_get_value(times, i);
        EXPECT_TRUE(G_VALUE_HOLDS_INT64(v));
        r.times.push_back(g_value_get_int64(v));
    }
    for (guint i = 0; i < gst_value_array_get_size(values); ++i) {
        const GValue* v = gst_value_array_get_value(values, i);
        EXPECT_TRUE(G_VALUE_HOLDS_INT(v));
        r.values.push_back(g_value_get_int(v));
    }
    return r;
}

// An empty field in the middle is kept but one at the end is not: "a,,b" gives three fields,
// "a,b," gives two, and an empty line none. Quotes have no special meaning.
std::vector<std::string> SplitCsvLine(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, ',')) fields.push_back(field);
    return fields;
}

// Put together byte by byte, so it works on any host and at any alignment: 44 AC 00 00 gives
// 0xAC44, or 44100.
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

void InitGstreamerWithPlugin() {
    // Test suites call this again and again; the environment and gst_init are handled once, while
    // the check of the element below is repeated for each caller.
    static bool initialised = false;
    if (!initialised) {
        // TRUE replaces values already in the environment, so a developer's own settings do not
        // decide which plugins are found.
        g_setenv("GST_REGISTRY_1_0", HARKWAVE_GST_TEST_REGISTRY, TRUE);
        g_setenv("GST_PLUGIN_SYSTEM_PATH_1_0", HARKWAVE_GST_SYSTEM_PLUGIN_DIR, TRUE);
        g_setenv("GST_PLUGIN_PATH_1_0", HARKWAVE_GST_PLUGIN_DIR, TRUE);
        gst_init(nullptr, nullptr);
        initialised = true;
    }
    GstElementFactory* factory = gst_element_factory_find("harkwave");
    ASSERT_NE(factory, nullptr) << "the harkwave element is not registered";
    GstPlugin* plugin = gst_plugin_feature_get_plugin(GST_PLUGIN_FEATURE(factory));
    ASSERT_NE(plugin, nullptr);
    // An element of the same name could come from another folder; comparing the file name shows
    // that the build's own plugin was loaded.
    EXPECT_STREQ(gst_plugin_get_filename(plugin), HARKWAVE_GST_PLUGIN_FILE);
    gst_object_unref(plugin);
    gst_object_unref(factory);
}

// The message stays the caller's to release, whether or not it is taken.
bool Collect(GstMessage* message, BusLog& log) {
    switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ELEMENT: {
            const GstStructure* s = gst_message_get_structure(message);
            // The whole name is compared, so "harkwave" does not match a "harkwave-report"
            // message.
            if (gst_structure_has_name(s, "harkwave")) {
                log.seconds.push_back(DecodeSecond(s));
                return true;
            }
            if (gst_structure_has_name(s, "harkwave-report")) {
                log.reports.push_back(DecodeReport(s));
                return true;
            }
            return false;
        }
        case GST_MESSAGE_ERROR: {
            GError* error = nullptr;
            gchar* debug = nullptr;
            // Both texts are handed over to this code and freed below. The debug text may be null,
            // which is why it is tested before it is appended.
            gst_message_parse_error(message, &error, &debug);
            log.errors.push_back(std::string(GST_OBJECT_NAME(GST_MESSAGE_SRC(message))) + ": " +
                                 error->message + " (" + (debug != nullptr ? debug : "") + ")");
            g_error_free(error);
            g_free(debug);
            return true;
        }
        case GST_MESSAGE_EOS:
            log.eos = true;
            return true;
        default:
            return false;
    }
}

void DrainBus(GstBus* bus, BusLog& log) {
    // gst_bus_pop does not wait: it returns null as soon as the bus is empty.
    while (GstMessage* message = gst_bus_pop(bus)) {
        Collect(message, log);
        gst_message_unref(message);
    }
}

BusLog RunPipeline(const std::string& description, const std::function<void(GstElement*)>& beforePlay,
                   const std::function<void(GstElement*, GstMessage*)>& onOther) {
    // The log is returned in every case, so callers check it. A timeout leaves eos false and adds
    // nothing to errors, though it does fail the test.
    BusLog log;
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (error != nullptr) {
        log.errors.push_back(std::string("cannot build the pipeline: ") + error->message);
        g_error_free(error);
        // A parse error can still come with a partly built pipeline, which has to be released too.
        if (pipeline != nullptr) gst_object_unref(pipeline);
        return log;
    }
    GstBus* bus = gst_element_get_bus(pipeline);
    if (beforePlay) {
        gst_element_set_state(pipeline, GST_STATE_PAUSED);
        // Going to PAUSED happens asynchronously. Waiting for it lets beforePlay find a pipeline
        // that has its first data and can answer a seek.
        gst_element_get_state(pipeline, nullptr, nullptr, 30 * GST_SECOND);
        beforePlay(pipeline);
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    while (!log.eos && log.errors.empty()) {
        // The wait starts anew for each message, so a long run goes on as long as messages keep
        // coming.
        GstMessage* message = gst_bus_timed_pop(bus, 60 * GST_SECOND);
        if (message == nullptr) {
            ADD_FAILURE() << "no end of stream within 60 s: " << description;
            break;
        }
        // onOther may use the message only during the call, since it is released on the next line.
        if (!Collect(message, log) && onOther) onOther(pipeline, message);
        gst_message_unref(message);
    }
    // Elements must be back in NULL before their last reference is dropped.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    DrainBus(bus, log);
    gst_object_unref(bus);
    gst_object_unref(pipeline);
    return log;
}

std::string SignalPath(const std::string& name, const std::string& suffix) {
    return std::string(HARKWAVE_CONFORMANCE_DIR) + "/signals/" + name + suffix;
}

namespace {

// The rows after the header, split; a row of another width is a failure.
std::vector<std::vector<std::string>> ReadCsvRows(const std::string& path, size_t columns) {
    std::vector<std::vector<std::string>> rows;
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::vector<std::string> f = SplitCsvLine(line);
        // A blank line counts as a bad row as well. The row is left out, so those after it move up
        // by one index.
        if (f.size() != columns) {
            ADD_FAILURE() << path << ": bad row " << line;
            continue;
        }
        rows.push_back(std::move(f));
    }
    return rows;
}

}  // namespace

std::vector<ExpectedSecond> ReadFeaturesCsv(const std::string& path) {
    std::vector<ExpectedSecond> rows;
    // Column 0 is not used; 1 to 7 are the features, 8 the class and 9 the confidence. A row of
    // ten is guaranteed by ReadCsvRows, so the fixed indexes hold.
    for (const std::vector<std::string>& f : ReadCsvRows(path, 10)) {
        ExpectedSecond row;
        for (int i = 0; i < 7; ++i) row.features[i] = std::strtod(f[1 + i].c_str(), nullptr);
        row.classId = std::atoi(f[8].c_str());
        row.confidence = std::strtod(f[9].c_str(), nullptr);
        rows.push_back(row);
    }
    return rows;
}

Report ReadReportCsv(const std::string& path) {
    Report report;
    for (const std::vector<std::string>& f : ReadCsvRows(path, 2)) {
        // Read as 64 bits because the times outgrow an int: in 100 ns units, second 215 is
        // 2150000000.
        report.times.push_back(std::strtoll(f[0].c_str(), nullptr, 10));
        report.values.push_back(std::atoi(f[1].c_str()));
    }
    return report;
}

WavAudio ReadWav(const std::string& path) {
    WavAudio wav;
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The size test comes first so that the comparisons stay within the data. A file that cannot
    // be opened reads as no bytes and ends here too.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        ADD_FAILURE() << path << " is not a WAV file";
        return wav;
    }
    // Each chunk is a four-byte name, a four-byte size and the body; the loop stops when fewer
    // than eight bytes are left for a header.
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = Le32(bytes.data() + at + 4);
        const std::size_t body = at + 8;
        // A chunk that claims more than the file holds is cut off at the end of the file.
        const std::size_t end = std::min(bytes.size(), body + size);
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && size >= 16) {
            wav.channels = bytes[body + 2] | bytes[body + 3] << 8;
            wav.rate = static_cast<int>(Le32(bytes.data() + body + 4));
        } else if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
            wav.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(body),
                            bytes.begin() + static_cast<std::ptrdiff_t>(end));
        }
        // Chunks are padded to an even length that the size leaves out: a body of 5 bytes starting
        // at 20 puts the next chunk at 20 + 5 + 1 = 26.
        at = body + size + (size & 1u);
    }
    EXPECT_GT(wav.rate, 0) << path;
    EXPECT_FALSE(wav.data.empty()) << path;
    return wav;
}

TempDir::TempDir() {
    GError* error = nullptr;
    gchar* made = g_dir_make_tmp("harkwave-gst-XXXXXX", &error);
    if (made == nullptr) {
        ADD_FAILURE() << "no temporary folder: " << error->message;
        g_error_free(error);
        // Marks that no folder was made; the destructor then deletes nothing.
        path = ".";
        return;
    }
    path = made;
    g_free(made);
}

TempDir::~TempDir() {
    // Without this test a failed constructor would lead to deleting the files of the current
    // folder.
    if (path == ".") return;
    // The folder must be empty before g_rmdir can remove it. Only its direct entries are removed,
    // so tests should not build deeper folders in it.
    if (GDir* dir = g_dir_open(path.c_str(), 0, nullptr)) {
        while (const gchar* name = g_dir_read_name(dir)) g_remove(File(name).c_str());
        g_dir_close(dir);
    }
    g_rmdir(path.c_str());
}
