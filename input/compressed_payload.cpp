#include "input/compressed_payload.h"

#include <cstring>

namespace {

bool At(const unsigned char* data, size_t size, size_t offset, const unsigned char* pattern, size_t n) {
    return offset + n <= size && std::memcmp(data + offset, pattern, n) == 0;
}

}  // namespace

const char* CompressedPayload(const unsigned char* data, size_t size) {
    // IEC 61937 preamble words Pa = 0xF872, Pb = 0x4E1F, on any word after
    // the silence a burst may follow.
    static const unsigned char kBurst[] = {0x72, 0xF8, 0x1F, 0x4E};
    const size_t probed = size < kPayloadProbeBytes ? size : kPayloadProbeBytes;
    for (size_t offset = 0; offset + sizeof kBurst <= probed; offset += 2)
        if (At(data, probed, offset, kBurst, sizeof kBurst)) return "an IEC 61937 stream (AC-3, DTS or the like)";
    // DTS sync words at the start, in 16-bit words (0x7FFE 0x8001) or in
    // 14-bit words (0x1FFF 0xE800 0x07Fx), little-endian.
    static const unsigned char kDts16[] = {0xFE, 0x7F, 0x01, 0x80};
    static const unsigned char kDts14[] = {0xFF, 0x1F, 0x00, 0xE8};
    if (At(data, probed, 0, kDts16, sizeof kDts16)) return "a DTS stream";
    if (At(data, probed, 0, kDts14, sizeof kDts14) && probed >= 6 && (data[4] & 0xF0) == 0xF0 && data[5] == 0x07)
        return "a DTS stream";
    return nullptr;
}
