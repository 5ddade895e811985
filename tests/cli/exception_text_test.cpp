// An exception caught at the top of the program is named for what it is: a
// failed allocation is out of memory, anything else says its own message.
#include "cli/exception_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>

namespace {

template <typename Thrown>
std::string TextOf(const Thrown& thrown) {
    return ExceptionText(std::make_exception_ptr(thrown));
}

TEST(ExceptionText, NamesTheRealException) {
    EXPECT_EQ(TextOf(std::bad_alloc()), "out of memory");
    EXPECT_EQ(TextOf(std::runtime_error("the disk went away")), "the disk went away");
    EXPECT_EQ(TextOf(std::length_error("vector::reserve")), "vector::reserve");
    const std::system_error system(std::make_error_code(std::errc::resource_unavailable_try_again), "thread");
    EXPECT_EQ(TextOf(system), system.what());
    EXPECT_EQ(TextOf(42), "an unexpected error");
    EXPECT_EQ(ExceptionText(nullptr), "no error");
}

}  // namespace
