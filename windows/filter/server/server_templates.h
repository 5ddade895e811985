// What harkwave.dll serves: one class, the audio analysis filter, with the
// record the filter mapper keeps of it.
#ifndef HARKWAVE_WINDOWS_FILTER_SERVER_SERVER_TEMPLATES_H
#define HARKWAVE_WINDOWS_FILTER_SERVER_SERVER_TEMPLATES_H

#include "windows/framework/class_factory.h"

extern const CFactoryTemplate serverTemplates[];
extern const int serverTemplateCount;

#endif
