// The build without FFmpeg's libraries converts nothing.
#include "input/pcm_converter.h"

// Empty, but it must be defined: the destructor below can delete only a complete type through the
// unique_ptr.
struct PcmConverter::Resampling {};

PcmConverter::PcmConverter() = default;
PcmConverter::~PcmConverter() = default;

bool PcmConverter::Open(int64_t, int64_t, SampleLayout, std::string& error) {
    error = "this harkwave was built without FFmpeg's libraries, so it converts no samples "
            "(install libswresample-dev, then build it again)";
    return false;
}

// These answer as the full converter does before a successful Open, leaving the output untouched.
bool PcmConverter::Convert(const void* const*, size_t, std::vector<int16_t>&) { return false; }
bool PcmConverter::Flush(std::vector<int16_t>&) { return false; }
bool PcmConverter::Reset() { return false; }
