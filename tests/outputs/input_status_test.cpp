// The one status record of an input: its words, its JSON line (read back by
// a real JSON reader in the end-to-end tests; here its exact text), and the
// run's counts.
#include <gtest/gtest.h>

#include <string>

#include "outputs/input_status.h"

namespace {

TEST(StatusWords, EachWordNamesOneStatusAndReadsBack) {
    const struct {
        InputStatus status;
        const char* word;
    } cases[] = {{InputStatus::kOk, "ok"},
                 {InputStatus::kFailed, "failed"},
                 {InputStatus::kNotAudio, "not-audio"},
                 {InputStatus::kDoneBefore, "done-before"},
                 {InputStatus::kInterrupted, "interrupted"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(StatusWord(c.status), c.word);
        InputStatus back = InputStatus::kOk;
        ASSERT_TRUE(ParseStatusWord(c.word, back)) << c.word;
        EXPECT_EQ(back, c.status) << c.word;
    }
    // Starts as something other than kOk, the first status, so a refused word that reset the
    // output would be noticed.
    InputStatus unchanged = InputStatus::kDoneBefore;
    // Only the exact spelling counts: capitals, an underscore for the hyphen, a shortened word and
    // a trailing space are all refused.
    for (const char* other : {"", "OK", "not_audio", "done", "ok "}) {
        EXPECT_FALSE(ParseStatusWord(other, unchanged)) << other;
        EXPECT_EQ(unchanged, InputStatus::kDoneBefore);
    }
}

TEST(StatusRecordJson, AFailedInputHasItsReasonAndNullsForWhatIsUnknown) {
    // The format and the duration are left unmarked as known, so format, conversion and duration
    // are written as null, while the seconds and outputs are known to be none and appear as 0 and
    // an empty list.
    InputStatusRecord record;
    record.path = "a \"b\"\\c.wav";
    record.status = InputStatus::kFailed;
    record.reason = "cannot open: No such file or directory";
    record.wallSeconds = 0.5;
    EXPECT_EQ(StatusRecordJson(record),
              "{\"path\":\"a \\\"b\\\"\\\\c.wav\",\"status\":\"failed\",\"reason\":\"cannot open: No such file or "
              "directory\",\"format\":null,\"conversion\":null,\"duration\":null,\"secondsReported\":0,"
              "\"outputs\":[],\"wallSeconds\":0.5}");
}

TEST(StatusRecordJson, AnAnalysedInputHasItsFormatDurationSecondsAndOutputs) {
    // The status is not set here, so the "ok" in the line is the record's default, and the empty
    // reason becomes null.
    InputStatusRecord record;
    record.path = "talk.mp3";
    record.formatKnown = true;
    record.format.container = "MP3";
    record.format.codec = "mp3";
    record.format.sampleRate = 22050;
    record.format.channels = 1;
    // This makes the conversion an object instead of null, filled from the analysed format: 22050
    // Hz in the file, 44100 Hz as analysed. The file's own sample format stays unset and is
    // written as null.
    record.format.converted = true;
    record.format.analysed = PcmFormat{44100, 1};
    record.durationKnown = true;
    // 12.25 and 0.125 are exact in binary, so their shortest decimal text is certain.
    record.duration = 12.25;
    record.secondsReported = 12;
    record.outputs = {"out/talk.mp3.result", "out/talk.mp3.json"};
    record.wallSeconds = 0.125;
    const std::string line = StatusRecordJson(record);
    EXPECT_EQ(line,
              "{\"path\":\"talk.mp3\",\"status\":\"ok\",\"reason\":null,\"format\":{\"container\":\"MP3\",\"codec\":"
              "\"mp3\",\"sampleRate\":22050,\"channels\":1,\"sampleFormat\":null},\"conversion\":{\"sampleRate\":"
              "44100,\"channels\":1,\"sampleFormat\":\"16-bit\"},\"duration\":12.25,\"secondsReported\":12,"
              "\"outputs\":[\"out/talk.mp3.result\",\"out/talk.mp3.json\"],\"wallSeconds\":0.125}");
    EXPECT_EQ(line.find('\n'), std::string::npos);  // one line, whatever the names hold
}

TEST(StatusRecordJson, LineBreaksInNamesStayInsideTheLine) {
    InputStatusRecord record;
    // A raw line break would split the record in two for a reader that takes one record per line,
    // so both kinds are tried, in the path and in the reason.
    record.path = "two\nlines\r.wav";
    record.reason = "x\n";
    record.status = InputStatus::kNotAudio;
    const std::string line = StatusRecordJson(record);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.find('\r'), std::string::npos);
    EXPECT_NE(line.find("\"status\":\"not-audio\""), std::string::npos);
}

TEST(StatusCounts, ReportedInputsCountAsAnalysedAndPassedOverOnesAsSkipped) {
    StatusCounts counts;
    const struct {
        InputStatus status;
        bool reported;
    } inputs[] = {{InputStatus::kOk, true},          {InputStatus::kOk, true},
                  {InputStatus::kInterrupted, true},  // what was read is reported
                  {InputStatus::kFailed, false},      {InputStatus::kFailed, true},  // an output not written
                  {InputStatus::kNotAudio, false},    {InputStatus::kDoneBefore, false},
                  {InputStatus::kInterrupted, false}};  // left out by the interrupt
    // A failure counts as failed whether or not it was reported, while an interrupted input is
    // analysed if reported and skipped if not. The eight inputs come to 3 analysed (two ok, one
    // interrupted), 2 failed and 3 skipped, so each is counted once.
    for (const auto& input : inputs) counts.Add(input.status, input.reported);
    EXPECT_EQ(StatusCountsJson(counts), "{\"analysed\":3,\"failed\":2,\"skipped\":3}");
}

}  // namespace
