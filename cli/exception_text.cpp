/*
 * Rethrows the stored exception so that the catch clauses can choose its text by type.
 */
#include "cli/exception_text.h"

#include <new>

std::string ExceptionText(const std::exception_ptr& failure) {
    if (!failure) return "no error";
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        // Caught before std::exception, its base class, which would otherwise take it.
        return "out of memory";
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an unexpected error";
    }
}
