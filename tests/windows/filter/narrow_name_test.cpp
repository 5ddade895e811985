// The lossless narrowing rule, per code page: which flags the conversion
// uses, and which names have an exact narrow form within a byte budget.
// Wine accepts the best-fit flag for UTF-8 where Windows refuses it, so the
// rule's choice is checked directly as well as through its outcome.
#include <gtest/gtest.h>

#include <string>

#include "windows/filter/narrow_name.h"

namespace {

TEST(NarrowName, UtfEightReportsInvalidInputOtherPagesRefuseBestFitAndDefaults) {
    const LosslessNarrowing utf8 = LosslessNarrowingFor(CP_UTF8);
    EXPECT_EQ(utf8.flags, static_cast<DWORD>(WC_ERR_INVALID_CHARS));
    EXPECT_FALSE(utf8.checkUsedDefault);
    for (UINT page : {1252u, 1251u, 1253u, 932u, 936u}) {
        const LosslessNarrowing rule = LosslessNarrowingFor(page);
        EXPECT_EQ(rule.flags, static_cast<DWORD>(WC_NO_BEST_FIT_CHARS)) << page;
        EXPECT_TRUE(rule.checkUsedDefault) << page;
    }
}

TEST(NarrowName, ExactFormsOnlyAndWithinTheBudget) {
    struct Case {
        std::wstring text;
        UINT page;
        bool exact;
    };
    const Case cases[] = {
        {L"a\uff3cb.txt", 1252, false},  // best fit would make a\b.txt
        {L"\u03a9mega.txt", 1252, false},  // best fit would make Omega.txt
        {L"\u4e2d\u6587", 1252, false},    // default characters
        {L"caf\u00e9", 1252, true},
        {L"\u03a9mega.txt", 1253, true},
        {L"\u4e2d\u6587", 932, true},
        {L"\u03a9mega \u4e2d", CP_UTF8, true},
        {L"a\xd800" L"b", CP_UTF8, false},  // a lone surrogate has no UTF-8 form
        {std::wstring(259, L'n'), 1252, true},
        {std::wstring(260, L'n'), 1252, false},    // 261 bytes with the terminator
        {std::wstring(129, L'\u4e2d'), 932, true},  // 258 bytes and the terminator
        {std::wstring(130, L'\u4e2d'), 932, false},  // 261 bytes
        {std::wstring(86, L'\u4e2d'), CP_UTF8, true},  // 258 bytes
        {std::wstring(87, L'\u4e2d'), CP_UTF8, false},  // 261 bytes
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HasExactNarrowForm(c.text.c_str(), c.page, 260), c.exact)
            << "code page " << c.page << ", " << c.text.size() << " characters";
    }
    EXPECT_FALSE(HasExactNarrowForm(nullptr, 1252, 260));
    EXPECT_TRUE(HasExactNarrowForm(L"", 1252, 1));
    EXPECT_FALSE(HasExactNarrowForm(L"", 1252, 0));
}

}  // namespace
