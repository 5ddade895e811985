#include "analysis/cpu_features.h"

#include <gtest/gtest.h>

namespace {

// A processor with everything the kernels use, and an OS that saves it all.
CpuidWords Everything() {
    CpuidWords words;
    words.leaf1Edx = 1u << 26;                                  // SSE2
    words.leaf1Ecx = (1u << 12) | (1u << 27) | (1u << 28);      // FMA, OSXSAVE, AVX
    words.leaf7Ebx = (1u << 5) | (1u << 16) | (1u << 30) | (1u << 31);  // AVX2, AVX-512 F, BW, VL
    words.leaf7Ecx = 1u << 11;                                  // AVX-512 VNNI
    words.leaf7Subleaf1Eax = 1u << 4;                           // AVX-VNNI
    words.savedState = 0xE7u;                                   // x87, xmm, ymm, opmask, zmm halves
    return words;
}

// Each kernel needs every one of its bits, and the OS's saved state: a kernel
// run where the OS does not save its registers would have them corrupted on
// the next task switch, and one run without an instruction would crash.
TEST(CpuFeatures, EachKernelNeedsAllItsBitsAndTheSavedState) {
    struct Case {
        const char* what;
        void (*change)(CpuidWords&);
        bool sse2, avx2, avxVnni, avx512;
    } const cases[] = {
        {"everything", [](CpuidWords&) {}, true, true, true, true},
        {"no zmm state (bits 5-7)", [](CpuidWords& w) { w.savedState = 0x7u; }, true, true, true, false},
        {"zmm halves but no opmask state", [](CpuidWords& w) { w.savedState = 0xC7u; }, true, true, true, false},
        {"no upper zmm registers (bit 7)", [](CpuidWords& w) { w.savedState = 0x67u; }, true, true, true, false},
        {"zmm state but no ymm state", [](CpuidWords& w) { w.savedState = 0xE3u; }, true, false, false, false},
        {"no OSXSAVE: the saved state cannot be read", [](CpuidWords& w) { w.leaf1Ecx &= ~(1u << 27); }, true,
         false, false, false},
        {"no AVX", [](CpuidWords& w) { w.leaf1Ecx &= ~(1u << 28); }, true, false, false, false},
        {"no FMA", [](CpuidWords& w) { w.leaf1Ecx &= ~(1u << 12); }, true, false, false, false},
        {"no AVX2", [](CpuidWords& w) { w.leaf7Ebx &= ~(1u << 5); }, true, false, false, false},
        {"no AVX-512 F", [](CpuidWords& w) { w.leaf7Ebx &= ~(1u << 16); }, true, true, true, false},
        {"no AVX-512 BW", [](CpuidWords& w) { w.leaf7Ebx &= ~(1u << 30); }, true, true, true, false},
        {"no AVX-512 VL", [](CpuidWords& w) { w.leaf7Ebx &= ~(1u << 31); }, true, true, true, false},
        {"no AVX-512 VNNI", [](CpuidWords& w) { w.leaf7Ecx = 0; }, true, true, true, false},
        // AVX-512 VNNI without the VEX-coded AVX-VNNI (as on Zen 4): the
        // 512-bit kernel does not use the latter.
        {"no AVX-VNNI", [](CpuidWords& w) { w.leaf7Subleaf1Eax = 0; }, true, true, false, true},
        {"nothing", [](CpuidWords& w) { w = CpuidWords(); }, false, false, false, false},
    };
    for (const Case& c : cases) {
        CpuidWords words = Everything();
        c.change(words);
        const CpuFeatures cpu = FeaturesFrom(words);
        EXPECT_EQ(cpu.sse2, c.sse2) << c.what;
        EXPECT_EQ(cpu.avx2, c.avx2) << c.what;
        EXPECT_EQ(cpu.avxVnni, c.avxVnni) << c.what;
        EXPECT_EQ(cpu.avx512, c.avx512) << c.what;
    }
}

}  // namespace
