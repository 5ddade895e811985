// Registration of an in-process server's classes: the COM class keys under
// HKEY_CLASSES_ROOT and, for templates with setup data, the filter mapper entry.
#ifndef HARKWAVE_WINDOWS_FRAMEWORK_REGISTRATION_H
#define HARKWAVE_WINDOWS_FRAMEWORK_REGISTRATION_H

#include <windows.h>
#include <strmif.h>

#include "windows/framework/class_factory.h"

// Registering writes CLSID\{clsid} (default value: the template name),
// its InprocServer32 (default value: this module's path, ThreadingModel
// "Both") and replaces any earlier mapper entry. Unregistering removes the
// mapper entry and then the class key with all its subkeys. A mapper that
// reports the entry missing (ERROR_FILE_NOT_FOUND) counts as success.
HRESULT RegisterServerTemplates(const CFactoryTemplate* templates, int count, BOOL registering);

// One filter's mapper entry from its setup data, through the mapper interface
// the system offers: IFilterMapper2 (one record with its pins and types) or,
// where only that exists, the older IFilterMapper (filter, pins, pin types one
// by one). Both first remove any earlier entry; registering FALSE stops there.
HRESULT MapFilterSetup(IFilterMapper2* mapper, const AMOVIESETUP_FILTER& setup, BOOL registering);
HRESULT MapFilterSetup(IFilterMapper* mapper, const AMOVIESETUP_FILTER& setup, BOOL registering);

// The class key of a class identifier: "CLSID\{...}" with upper-case digits.
// Returns false if the buffer (at least 45 characters) is too short.
bool ClassKeyName(REFCLSID clsid, wchar_t* buffer, size_t length);

#endif
