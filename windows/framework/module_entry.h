// The entry routine of an in-process server and the module handle it records.
#ifndef HARKWAVE_WINDOWS_FRAMEWORK_MODULE_ENTRY_H
#define HARKWAVE_WINDOWS_FRAMEWORK_MODULE_ENTRY_H

#include <windows.h>

#include "windows/framework/class_factory.h"

// DllMain's work: on process attach, turns off thread notifications, records
// the module handle and runs every template's init routine (loading TRUE); on
// process detach runs them again (loading FALSE). Always TRUE.
BOOL DllEntryFromTemplates(HINSTANCE module, DWORD reason, const CFactoryTemplate* templates, int count);

// The handle recorded at process attach (null before); registration finds the
// server's own path through it.
HINSTANCE ServerModuleHandle();

#endif
