// The WAV reader on arbitrary bytes, from a seekable buffer and as a pipe:
// it must end, never read outside the input, and never hand out more data
// than the input holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "input/byte_source.h"
#include "input/wav_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (bool seekable : {true, false}) {
        MemoryByteSource source(data, size, seekable);
        WavReader reader(source);
        WavStatus status = reader.ReadHeader();
        if (DescribeWavStatus(status) == nullptr) std::abort();
        if (status != WavStatus::kOk) continue;
        unsigned char buffer[97];
        size_t piece = 1;
        uint64_t total = 0;
        for (size_t n; (n = reader.ReadData(buffer, piece)) > 0;) {
            if (n > piece) std::abort();
            total += n;
            piece = piece % sizeof buffer + 1;
        }
        if (total != reader.DataBytesRead() || total > size) std::abort();
        if (reader.DataSizeKnown() && !reader.DataEndedEarly() && total != reader.DeclaredDataSize()) std::abort();
    }
    return 0;
}
