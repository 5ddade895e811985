/*
 * Tests a name by converting it into a scratch buffer that is then dropped: only the call's
 * success and its used-default mark decide.
 */
#include "windows/filter/narrow_name.h"

#include <vector>

LosslessNarrowing LosslessNarrowingFor(UINT codePage) {
    if (codePage == CP_UTF8) return {WC_ERR_INVALID_CHARS, false};
    return {WC_NO_BEST_FIT_CHARS, true};
}

bool HasExactNarrowForm(LPCWSTR text, UINT codePage, int bufferBytes) {
    if (!text || bufferBytes <= 0) return false;
    const LosslessNarrowing rule = LosslessNarrowingFor(codePage);
    // The filter asks for 260 bytes: no heap for that.
    char local[264];
    std::vector<char> large;
    char* buffer = local;
    if (bufferBytes > static_cast<int>(sizeof local)) {
        try {
            large.resize(static_cast<size_t>(bufferBytes));
        } catch (...) {
            return false;
        }
        buffer = large.data();
    }
    BOOL usedDefault = FALSE;
    // Length -1 converts the terminator too, so in 260 bytes 259 single-byte characters fit, while
    // 260 make the call return 0.
    const int written = WideCharToMultiByte(codePage, rule.flags, text, -1, buffer, bufferBytes, nullptr,
                                            rule.checkUsedDefault ? &usedDefault : nullptr);
    return written != 0 && !usedDefault;
}
