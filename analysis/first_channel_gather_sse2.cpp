#include <emmintrin.h>

#include "analysis/first_channel_gather.h"

namespace {

inline __m128i Load(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// The low 16 bits of every 32-bit lane, sign-extended (x86 is little-endian).
inline __m128i LowHalves(__m128i v) { return _mm_srai_epi32(_mm_slli_epi32(v, 16), 16); }

// Dwords 0 and 2 of a, then of b.
inline __m128i EvenDwords(__m128i a, __m128i b) {
    return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
}

}  // namespace

void GatherFirstChannelSse2(const unsigned char* bytes, int64_t stride, int32_t length, int16_t* frame) {
    // Each load covers whole input frames that the analysis frame consumes.
    if (stride == 8) {
        for (int32_t k = 0; k < length; k += 8) {
            const unsigned char* p = bytes + 8 * static_cast<int64_t>(k);
            const __m128i low = LowHalves(EvenDwords(Load(p), Load(p + 16)));
            const __m128i high = LowHalves(EvenDwords(Load(p + 32), Load(p + 48)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(frame + k), _mm_packs_epi32(low, high));
        }
    } else {
        for (int32_t k = 0; k < length; k += 8) {
            const unsigned char* p = bytes + 4 * static_cast<int64_t>(k);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(frame + k),
                             _mm_packs_epi32(LowHalves(Load(p)), LowHalves(Load(p + 16))));
        }
    }
}
