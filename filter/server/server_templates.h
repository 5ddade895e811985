// What harkwave.dll serves: one class, the audio analysis filter, with the
// record the filter mapper keeps of it.
#ifndef HARKWAVE_SERVER_TEMPLATES_H
#define HARKWAVE_SERVER_TEMPLATES_H

#include "framework/class_factory.h"

extern const CFactoryTemplate serverTemplates[];
extern const int serverTemplateCount;

#endif
