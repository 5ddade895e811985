// The help texts of `harkwave`: the prose of each command around the
// paragraphs and lists that the option table gives.
#ifndef HARKWAVE_CLI_HELP_TEXT_H
#define HARKWAVE_CLI_HELP_TEXT_H

#include <string>

#include "cli/command_line.h"

// The help text of a command (kNone: the program's).
std::string HelpText(Command command);

#endif
