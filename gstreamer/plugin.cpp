// The plugin: libgstharkwave.so, holding the one element `harkwave`.
// The plugin's source module name, as GST_PLUGIN_DEFINE records it.
#define PACKAGE "harkwave"

#include <gst/gst.h>

#include "gstreamer/gst_harkwave.h"

namespace {

gboolean PluginInit(GstPlugin* plugin) {
    return gst_element_register(plugin, "harkwave", GST_RANK_NONE, GST_TYPE_HARKWAVE);
}

}  // namespace

// The project's MIT license under the name GStreamer knows it by (a plugin
// with a license name outside GStreamer's list is not loaded). No home page
// yet: the origin GStreamer's own build records when none is given.
GST_PLUGIN_DEFINE(GST_VERSION_MAJOR, GST_VERSION_MINOR, harkwave,
                  "Harkwave: classifies every second of audio into class 1, 2 or 3",
                  PluginInit, HARKWAVE_VERSION, "MIT/X11", "harkwave", "Unknown package origin")
