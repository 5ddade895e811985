#include "analysis/cpu_features.h"

namespace {

// Leaf 1.
constexpr uint32_t kSse2Edx = 1u << 26;
constexpr uint32_t kFmaEcx = 1u << 12;
constexpr uint32_t kOsxsaveEcx = 1u << 27;
constexpr uint32_t kAvxEcx = 1u << 28;
// Leaf 7, subleaf 0.
constexpr uint32_t kAvx2Ebx = 1u << 5;
constexpr uint32_t kAvx512FEbx = 1u << 16;
constexpr uint32_t kAvx512BwEbx = 1u << 30;
constexpr uint32_t kAvx512VlEbx = 1u << 31;
constexpr uint32_t kAvx512VnniEcx = 1u << 11;
// Leaf 7, subleaf 1.
constexpr uint32_t kAvxVnniEax = 1u << 4;
// XCR0: the xmm and ymm halves (bits 1 and 2); the opmask registers and both
// halves of the zmm registers (bits 5 to 7).
constexpr uint32_t kYmmState = 0x6u;
constexpr uint32_t kZmmState = 0xE0u;

bool All(uint32_t word, uint32_t bits) { return (word & bits) == bits; }

}  // namespace

CpuFeatures FeaturesFrom(const CpuidWords& words) {
    CpuFeatures cpu;
    cpu.sse2 = All(words.leaf1Edx, kSse2Edx);
    // The OS's saved state counts only where it offers xgetbv (OSXSAVE).
    const uint32_t saved = All(words.leaf1Ecx, kOsxsaveEcx) ? words.savedState : 0;
    const bool avx = All(words.leaf1Ecx, kAvxEcx) && All(saved, kYmmState);
    // The AVX2 form also uses FMA; every processor with AVX2 has it, but a
    // virtual machine may hide one of the two.
    cpu.avx2 = avx && All(words.leaf7Ebx, kAvx2Ebx) && All(words.leaf1Ecx, kFmaEcx);
    cpu.avxVnni = cpu.avx2 && All(words.leaf7Subleaf1Eax, kAvxVnniEax);
    cpu.avx512 = cpu.avx2 && All(saved, kYmmState | kZmmState) &&
                 All(words.leaf7Ebx, kAvx512FEbx | kAvx512BwEbx | kAvx512VlEbx) &&
                 All(words.leaf7Ecx, kAvx512VnniEcx);
    return cpu;
}
