// The library harkwave.so: its one plugin, for every version of the Vamp
// interface the SDK's adapter speaks.
#include <vamp-sdk/PluginAdapter.h>

#include "vamp/classes_plugin.h"

extern "C" __attribute__((visibility("default"))) const VampPluginDescriptor* vampGetPluginDescriptor(unsigned int version, unsigned int index) {
    if (version < 1 || index != 0) return nullptr;
    try {
        static Vamp::PluginAdapter<ClassesPlugin> adapter;
        return adapter.getDescriptor();
    } catch (...) {
        return nullptr;  // no exception crosses into the host
    }
}
