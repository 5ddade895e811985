// The `harkwave` element: an in-place audio filter that passes every buffer
// through unchanged and analyses it; results leave as bus messages (see
// second_messages.h) and, at end of stream, optionally as a result file.
#ifndef HARKWAVE_GSTREAMER_GST_HARKWAVE_H
#define HARKWAVE_GSTREAMER_GST_HARKWAVE_H

#include <gst/audio/gstaudiofilter.h>

G_BEGIN_DECLS

#define GST_TYPE_HARKWAVE (gst_harkwave_get_type())
G_DECLARE_FINAL_TYPE(GstHarkwave, gst_harkwave, GST, HARKWAVE, GstAudioFilter)

G_END_DECLS

#endif
