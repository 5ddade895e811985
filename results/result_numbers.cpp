/*
 * Runs a fresh scanner once over the whole text, so nothing carries over from call to call.
 */
#include "results/result_numbers.h"

#include "results/result_number_scanners.h"

int32_t ReadResultInteger(std::string_view text) {
    IntegerScanner scanner;
    scanner.Feed(text);
    return scanner.Value();
}

double ReadResultDecimal(std::string_view text) {
    DecimalScanner scanner;
    scanner.Feed(text);
    return scanner.Value();
}
