// AM_MEDIA_TYPE ownership: the format block is CoTaskMem memory and pUnk a
// counted reference, both owned by the structure that holds them.
#ifndef HARKWAVE_WINDOWS_FRAMEWORK_MEDIA_TYPE_H
#define HARKWAVE_WINDOWS_FRAMEWORK_MEDIA_TYPE_H

#include <windows.h>
#include <strmif.h>

// Frees the format block and the pUnk reference; leaves *mt empty (no format).
void FreeMediaType(AM_MEDIA_TYPE* mt);

// Makes *dest a deep copy of *src; *dest must hold nothing that needs freeing.
// E_OUTOFMEMORY (and *dest without format) when the format cannot be copied.
HRESULT CopyMediaType(AM_MEDIA_TYPE* dest, const AM_MEDIA_TYPE* src);

// Frees a media type allocated with CoTaskMemAlloc, as enumerators hand out.
void DeleteMediaType(AM_MEDIA_TYPE* mt);

// A CoTaskMemAlloc'ed deep copy of *src, or null.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE* src);

#endif
