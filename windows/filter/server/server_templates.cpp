#include "windows/filter/server/server_templates.h"

#include <uuids.h>

#include "windows/filter/audio_analysis_filter.h"
#include "harkwave/harkwave.h"

namespace {

// The registered pin names no media type: with MERIT_DO_NOT_USE the graph
// builder never picks the filter on its own; hosts add it by class identifier.
const AMOVIESETUP_MEDIATYPE inputTypes[] = {
    {&GUID_NULL, &GUID_NULL},
};

// The mapper's name for the pin is "Input1"; the pin object calls itself "Input".
const AMOVIESETUP_PIN inputPins[] = {
    {const_cast<LPWSTR>(L"Input1"), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, L"Output", 1, inputTypes},
};

const AMOVIESETUP_FILTER filterSetup = {
    &CLSID_AudioAnalysisFilter, L"Harkwave", MERIT_DO_NOT_USE, 1, inputPins,
};

}  // namespace

const CFactoryTemplate serverTemplates[] = {
    {L"Harkwave", &CLSID_AudioAnalysisFilter, CreateAudioAnalysisFilter, nullptr, &filterSetup},
};
const int serverTemplateCount = sizeof(serverTemplates) / sizeof(serverTemplates[0]);
