// Result files from the conformance vectors: loaded into an empty store, merged
// and reported, each must print exactly its NAME.report.csv.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/results/recording_receiver.h"
#include "results/report_segments.h"
#include "results/result_file_reader.h"
#include "results/result_file_writer.h"
#include "tests/results/temp_file.h"

namespace {

// The folder comes from the build as a string literal, and the slash at the end lets file names be
// appended directly.
const std::string kDirectory = std::string(HARKWAVE_CONFORMANCE_DIR) + "/result-files/";

// Each name stands for a pair, NAME.txt as input and NAME.report.csv as the expected report. A new
// vector must be added here, or the listing test below fails.
const char* const kNames[] = {
    "crlf-doubled-comma", "empty-line-ends-records", "example",     "gap-and-overlap", "merge-chain",
    "not-a-number",       "short-file",              "stop-before-start", "zero-count",
};

// The header is written even without any calls, so a report with nothing in it is one line and not
// an empty text.
std::string ReportCsv(const std::vector<ReceivedCall>& calls) {
    std::string csv = "time,value\n";
    for (const ReceivedCall& call : calls) csv += std::to_string(call.time) + "," + std::to_string(call.value) + "\n";
    return csv;
}

class ConformanceResultFile : public ::testing::TestWithParam<const char*> {};

}  // namespace

TEST_P(ConformanceResultFile, ReportsExactlyTheExpectedCalls) {
    const std::string name = GetParam();
    std::string expected;
    ASSERT_TRUE(ReadWholeFile(kDirectory + name + ".report.csv", expected)) << name;

    std::vector<Segment> store;
    LoadResultFile((kDirectory + name + ".txt").c_str(), store);
    RecordingReceiver receiver;
    // The number is an arbitrary cookie. The loop below checks that it reaches the receiver
    // unchanged with each call.
    ReportSegments(store, &receiver, 0x5eed);
    EXPECT_EQ(ReportCsv(receiver.calls), expected);
    for (const ReceivedCall& call : receiver.calls) {
        EXPECT_EQ(call.cookie, 0x5eedu);
        EXPECT_EQ(call.constant, 64);
    }

    // The merged store survives the writer and reports the same again.
    ASSERT_TRUE(ResultFileCanHold(store));
    std::vector<Segment> reloaded;
    // Goes through text in memory, so a value lost in formatting or parsing would show as a
    // different report.
    ParseResultFile(FormatResultFile(store), reloaded);
    RecordingReceiver again;
    ReportSegments(reloaded, &again, 0x5eed);
    EXPECT_EQ(again.calls, receiver.calls);
}

// GoogleTest allows only letters, digits and underscores in these names, so "zero-count" becomes
// "zero_count".
INSTANTIATE_TEST_SUITE_P(ResultFiles, ConformanceResultFile, ::testing::ValuesIn(kNames),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             std::string name = param.param;
                             for (char& c : name) {
                                 if (c == '-') c = '_';
                             }
                             return name;
                         });

#ifndef _WIN32
#include <dirent.h>

// Every vector in the folder is in the list above.
TEST(ConformanceResultFiles, AllAreListed) {
    DIR* directory = opendir(kDirectory.c_str());
    ASSERT_NE(directory, nullptr);
    size_t files = 0;
    while (const dirent* entry = readdir(directory)) {
        const std::string file = entry->d_name;
        // The length is checked first because size() - 4 would wrap around for a shorter name. The
        // expected reports end in .csv and are passed over.
        if (file.size() < 4 || file.compare(file.size() - 4, 4, ".txt") != 0) continue;
        ++files;
        bool listed = false;
        for (const char* name : kNames) listed = listed || file == std::string(name) + ".txt";
        EXPECT_TRUE(listed) << file;
    }
    closedir(directory);
    // The loop finds files missing from the list. The equal count finds the reverse, a listed name
    // without its file.
    EXPECT_EQ(files, sizeof kNames / sizeof kNames[0]);
}
#endif
