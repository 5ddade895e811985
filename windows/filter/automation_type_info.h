// The description of IAudioAnalysisAutomation that its IDispatch half needs
// to find methods by name and call them: taken from the type library in the
// server module's own resources (TYPELIB 1), or else from the registered one.
#ifndef HARKWAVE_WINDOWS_FILTER_AUTOMATION_TYPE_INFO_H
#define HARKWAVE_WINDOWS_FILTER_AUTOMATION_TYPE_INFO_H

#include <windows.h>
#include <oaidl.h>

// *info: the interface's type information, with a reference for the caller.
// S_OK, E_POINTER, or the failure of loading the library.
HRESULT LoadAutomationTypeInfo(ITypeInfo** info);

#endif
