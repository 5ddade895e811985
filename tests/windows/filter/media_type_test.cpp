// The type test: which PCM types the pin takes, how its answers reach
// QueryAccept and a connecting pin, and how an accepted type configures the
// analyzer (observed through the seconds it then computes).
#include <gtest/gtest.h>
#include <dshow.h>
#include <vfwmsgs.h>

#include <cstring>

#include "tests/windows/filter/test_support.h"

namespace {

// bytes at the very end of a readable page, followed by a page that faults.
class GuardedBlock {
public:
    // Takes two pages, makes the second inaccessible and places the block so that its last byte is
    // the first page's last. With 4096-byte pages and a size of 16 the block starts at offset
    // 4080, and reading a 17th byte faults. The size must not exceed a page; at 0 the block is
    // empty and starts at the unreadable page.
    explicit GuardedBlock(size_t size) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        page = info.dwPageSize;
        base = static_cast<BYTE*>(VirtualAlloc(nullptr, 2 * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
        DWORD old = 0;
        VirtualProtect(base + page, page, PAGE_NOACCESS, &old);
        block = base + page - size;
    }
    // MEM_RELEASE requires a size of 0 and the address that VirtualAlloc returned, so base is
    // freed and not block.
    ~GuardedBlock() { VirtualFree(base, 0, MEM_RELEASE); }
    BYTE* block = nullptr;
    BYTE* Unreadable() const { return base + page; }

private:
    BYTE* base = nullptr;
    size_t page = 0;
};

// In a refused case n and channels are 0 and are not used.
struct TypeCase {
    const char* what;
    TestMediaType type;
    HRESULT expected;
    int32_t n;  // the analyzer's configuration when accepted
    int32_t channels;
};

// Each refused case differs from an accepted type in one property, so a failure points to the test
// of that property.
std::vector<TypeCase> TypeCases() {
    std::vector<TypeCase> cases = {
        {"16-bit stereo 44100", TestMediaType::Pcm(44100, 2, 16), S_OK, 882, 2},
        {"16-bit mono 48000", TestMediaType::Pcm(48000, 1, 16), S_OK, 960, 1},
        {"16-bit mono 44100", TestMediaType::Pcm(44100, 1, 16), S_OK, 882, 1},
        {"16-bit stereo 48000", TestMediaType::Pcm(48000, 2, 16), S_OK, 960, 2},
        {"exactly the 16 bytes read", TestMediaType::Pcm(48000, 2, 16, 16), S_OK, 960, 2},
        {"extensible stereo 44100", TestMediaType::Extensible(44100, 2, 16), S_OK, 882, 2},
        {"22050 per second", TestMediaType::Pcm(22050, 2, 16), E_INVALIDARG, 0, 0},
        {"96000 per second", TestMediaType::Pcm(96000, 2, 16), E_INVALIDARG, 0, 0},
        {"three channels", TestMediaType::Pcm(44100, 3, 16), E_INVALIDARG, 0, 0},
        {"no channels", TestMediaType::Pcm(44100, 0, 16), E_INVALIDARG, 0, 0},
        {"8 bits", TestMediaType::Pcm(44100, 2, 8), E_INVALIDARG, 0, 0},
        {"24 bits", TestMediaType::Pcm(48000, 1, 24), E_INVALIDARG, 0, 0},
        {"extensible 24 bits", TestMediaType::Extensible(48000, 2, 24), E_INVALIDARG, 0, 0},
        {"format block of 15 bytes", TestMediaType::Pcm(44100, 2, 16, 15), E_INVALIDARG, 0, 0},
        {"no format block", TestMediaType::Pcm(44100, 2, 16, 0), E_INVALIDARG, 0, 0},
    };
    TestMediaType nullFormat = TestMediaType::Pcm(44100, 2, 16);
    nullFormat.mt.pbFormat = nullptr;  // cbFormat still says 18
    cases.push_back({"null format pointer with a size", nullFormat, E_INVALIDARG, 0, 0});
    TestMediaType video = TestMediaType::Pcm(44100, 2, 16);
    video.mt.majortype = MEDIATYPE_Video;
    cases.push_back({"video major type", video, E_INVALIDARG, 0, 0});
    TestMediaType floatTag = TestMediaType::Pcm(44100, 2, 16);
    // The tag is the format block's first field, low byte first, so this turns it from 1 into 3
    // and leaves the rest a valid PCM description.
    floatTag.format[0] = 3;  // wFormatTag is not examined
    cases.push_back({"format tag not examined", floatTag, S_OK, 882, 2});
    return cases;
}

const std::vector<uint8_t>& Music() {
    static const std::vector<uint8_t> data = ReadWav(SignalPath("music-44100-stereo.wav")).data;
    return data;
}

class MediaTypeTest : public ::testing::Test {
protected:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(MediaTypeTest, TypeTableThroughCheckInputTypeQueryAcceptAndConnection) {
    ASSERT_FALSE(Music().empty());
    for (const TypeCase& c : TypeCases()) {
        SCOPED_TRACE(c.what);
        {
            // Each of the three ways in gets a new filter, so a configuration left by one cannot
            // help another to pass.
            TestFilter filter;
            EXPECT_EQ(filter.object->CheckInputType(&c.type.mt), c.expected);
        }
        {
            TestFilter filter;
            // The same refusal looks different on each way: E_INVALIDARG from CheckInputType,
            // S_FALSE from QueryAccept and VFW_E_TYPE_NOT_ACCEPTED from the connection.
            EXPECT_EQ(filter.pin->QueryAccept(&c.type.mt), c.expected == S_OK ? S_OK : S_FALSE);
        }
        TestFilter filter;
        FakeOutputPin upstream;
        EXPECT_EQ(ConnectUpstream(filter, upstream, c.type),
                  c.expected == S_OK ? S_OK : VFW_E_TYPE_NOT_ACCEPTED);
        // Accepted: the analyzer runs with the type's frame size and channels.
        // Refused: nothing is configured, so samples are not analysed.
        FeedThroughPin(filter.input.Get(), Music(), 17640);
        std::vector<SecondResult> seconds;
        ASSERT_EQ(filter.control->GetSecondResults(&seconds), S_OK);
        if (c.expected == S_OK) {
            // The same music bytes are fed whatever the type says, so for a mono type they are not
            // meaningful sound. The comparison still holds, because the engine gets the same bytes
            // with the same frame size and channels.
            EXPECT_EQ(seconds, EngineSeconds(Music(), c.n, c.channels));
            EXPECT_FALSE(seconds.empty());
        } else {
            EXPECT_TRUE(seconds.empty());
        }
        // Lets go of the fake pin before it is destroyed at the end of this pass.
        filter.pin->Disconnect();
    }
}

TEST_F(MediaTypeTest, NullTypeIsRefusedWithEPointer) {
    TestFilter filter;
    EXPECT_EQ(filter.object->CheckInputType(nullptr), E_POINTER);
    FakeOutputPin upstream;
    EXPECT_EQ(filter.pin->ReceiveConnection(&upstream, nullptr), E_POINTER);
}

TEST_F(MediaTypeTest, MajorAndSubtypeAreTestedBeforeTheFormatBlockIsRead) {
    // Only the inaccessible page is wanted here, so the block itself is empty.
    GuardedBlock guard(0);
    TestFilter filter;
    TestMediaType floatAudio = TestMediaType::Pcm(44100, 2, 16);
    floatAudio.mt.subtype = MEDIASUBTYPE_IEEE_FLOAT;
    floatAudio.mt.pbFormat = guard.Unreadable();  // reading it would fault
    EXPECT_EQ(filter.object->CheckInputType(&floatAudio.mt), E_INVALIDARG);
    TestMediaType video = TestMediaType::Pcm(44100, 2, 16);
    video.mt.majortype = MEDIATYPE_Video;
    video.mt.pbFormat = guard.Unreadable();
    EXPECT_EQ(filter.object->CheckInputType(&video.mt), E_INVALIDARG);
}

TEST_F(MediaTypeTest, FormatBlockIsNotReadPastItsEnd) {
    // At 15 bytes the size must be refused. At 16 the type is accepted without the two bytes that
    // a full 18-byte block would add.
    for (ULONG size : {15u, 16u}) {
        SCOPED_TRACE(size);
        GuardedBlock guard(size);
        TestMediaType type = TestMediaType::Pcm(44100, 2, 16, size);
        // Moves the format to the edge of the readable page, so one byte read too many faults
        // instead of going unnoticed.
        std::memcpy(guard.block, type.format.data(), size);
        type.mt.pbFormat = guard.block;
        TestFilter filter;
        EXPECT_EQ(filter.object->CheckInputType(&type.mt), size == 16 ? S_OK : E_INVALIDARG);
    }
}

TEST_F(MediaTypeTest, RefusedTypeKeepsTheEarlierConfiguration) {
    TestFilter filter;
    TestMediaType stereo = TestMediaType::Pcm(44100, 2, 16);
    // Differs from the first type in both rate and channels, so taking over either value would
    // change the computed seconds.
    TestMediaType refused = TestMediaType::Pcm(22050, 1, 16);
    ASSERT_EQ(filter.pin->QueryAccept(&stereo.mt), S_OK);
    EXPECT_EQ(filter.pin->QueryAccept(&refused.mt), S_FALSE);
    FeedThroughPin(filter.input.Get(), Music(), 17640);
    std::vector<SecondResult> seconds;
    ASSERT_EQ(filter.control->GetSecondResults(&seconds), S_OK);
    EXPECT_EQ(seconds, EngineSeconds(Music(), 882, 2));
}

TEST_F(MediaTypeTest, QueryAcceptOnAConnectedPinReconfigures) {
    TestFilter filter;
    FakeOutputPin upstream;
    ASSERT_EQ(ConnectUpstream(filter, upstream, TestMediaType::Pcm(44100, 2, 16)), S_OK);
    TestMediaType mono = TestMediaType::Pcm(48000, 1, 16);
    // The connection set the analyzer to 882 and 2. Accepting another type replaces that with 960
    // and 1 without a new connection, and the samples that follow are analysed that way.
    ASSERT_EQ(filter.pin->QueryAccept(&mono.mt), S_OK);
    FeedThroughPin(filter.input.Get(), Music(), 17640);
    std::vector<SecondResult> seconds;
    ASSERT_EQ(filter.control->GetSecondResults(&seconds), S_OK);
    EXPECT_EQ(seconds, EngineSeconds(Music(), 960, 1));
    EXPECT_EQ(filter.pin->Disconnect(), S_OK);
}

}  // namespace
