// Decoding leaves the process's log of FFmpeg's libraries to whoever hosts it:
// a Python program or another library that logs through them keeps its own
// callback; only a program that asks takes the messages over.
#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <vector>

#include "input/audio_decoder.h"
#include "input/byte_source.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

int hostMessages = 0;

void HostLog(void*, int, const char*, va_list) { ++hostMessages; }

// Opens bytes that are no audio, with the name of an MP3: the libraries try and fail.
void DecodeNoise() {
    std::vector<unsigned char> noise(20000);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
    MemoryByteSource source(noise.data(), noise.size());
    std::string error;
    EXPECT_EQ(OpenAudioDecoder(source, std::string(), "noise.mp3", DecodeOptions(), error), nullptr);
    EXPECT_FALSE(error.empty());
}

class DecoderLog : public ::testing::Test {
protected:
    void SetUp() override { av_log_set_callback(HostLog); }
    void TearDown() override { av_log_set_callback(av_log_default_callback); }
};

TEST_F(DecoderLog, TheHostsCallbackStaysAfterDecoding) {
    DecodeNoise();
    const int before = hostMessages;
    av_log(nullptr, AV_LOG_ERROR, "the host's own message\n");
    EXPECT_EQ(hostMessages, before + 1);
}

TEST_F(DecoderLog, AProgramThatKeepsTheMessagesTakesThemOver) {
    KeepLibraryMessages();
    const int before = hostMessages;
    DecodeNoise();
    av_log(nullptr, AV_LOG_ERROR, "kept, not printed\n");
    EXPECT_EQ(hostMessages, before);
}

}  // namespace
