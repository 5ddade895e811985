// What the forms of the Ctrl-C handling share. Internal to platform/.
#ifndef HARKWAVE_PLATFORM_INTERRUPT_PARTS_H
#define HARKWAVE_PLATFORM_INTERRUPT_PARTS_H

// Ends the process at once with `status`: the temporaries of the outputs
// being written go, then the last words are said (`why` names the signal).
[[noreturn]] void EndAtOnce(int status, const char* why);

#endif
