// What went wrong, in words, for an exception caught where the program
// reports it: its own message, or "out of memory" for a failed allocation.
#ifndef HARKWAVE_CLI_EXCEPTION_TEXT_H
#define HARKWAVE_CLI_EXCEPTION_TEXT_H

#include <exception>
#include <string>

// A null pointer gives "no error".
std::string ExceptionText(const std::exception_ptr& failure);

#endif
