#include "gstreamer/gst_harkwave.h"

#include <gst/audio/audio.h>
#include <gst/base/gstbasetransform.h>

#include <cstddef>
#include <new>
#include <string>
#include <vector>

#include "gstreamer/analysis_conversion.h"
#include "gstreamer/second_messages.h"
#include "gstreamer/stretch_analysis.h"
#include "host/thread_count.h"
#include "outputs/output_file.h"
#include "platform/platform.h"
#include "results/result_file_writer.h"

GST_DEBUG_CATEGORY_STATIC(harkwave_debug);
#define GST_CAT_DEFAULT harkwave_debug

namespace {

// The element's C++ state, allocated as one.
struct Core {
    StretchAnalysis analysis;
    AnalysisConversion conversion;
    std::vector<int16_t> converted;  // the analysed copy of the current buffer
};

}  // namespace

// Two threads meet here: the streaming thread (buffers, caps, end of stream) and
// the application's (flush-stop of a seek, state changes, properties).
// Properties are guarded by the object lock; the analysis, the conversion and
// the stretch's timing by analysisLock. Messages are posted with neither lock held.
struct _GstHarkwave {
    GstAudioFilter parent;

    gboolean features;  // object lock
    gchar* resultFile;  // object lock; null: no file
    guint threads;      // object lock; 0: automatic

    GMutex analysisLock;
    Core* core;               // null only when it could not be allocated
    GstClockTime stretchPts;  // timestamp of the stretch's first sample
    GstClockTime nextPts;     // where the last buffer ended, for untimestamped ones
    // Whether upstream is live, as asked with each segment: a live stream is
    // analysed as it plays, on the streaming thread; another on workers.
    bool live;
};

G_DEFINE_TYPE(GstHarkwave, gst_harkwave, GST_TYPE_AUDIO_FILTER)

namespace {

enum { PROP_0, PROP_FEATURES, PROP_RESULT_FILE, PROP_THREADS };

// Far more than any machine runs at once; the CPUs cap it anyway.
constexpr guint kMostThreads = 1024;

// Every raw audio format, rate, channel count and layout the audio library
// converts. The stream passes through as it is; the engine analyses a
// converted copy when it must.
constexpr const char* kCaps =
    GST_AUDIO_CAPS_MAKE(GST_AUDIO_FORMATS_ALL) ", layout = (string) { interleaved, non-interleaved }";

class AnalysisLock {
public:
    explicit AnalysisLock(GstHarkwave* self) : mutex(&self->analysisLock) { g_mutex_lock(mutex); }
    ~AnalysisLock() { g_mutex_unlock(mutex); }
    AnalysisLock(const AnalysisLock&) = delete;
    AnalysisLock& operator=(const AnalysisLock&) = delete;

private:
    GMutex* mutex;
};

class BufferMap {
public:
    explicit BufferMap(GstBuffer* b) : buffer(b), mapped(gst_buffer_map(b, &info, GST_MAP_READ)) {}
    ~BufferMap() {
        if (mapped) gst_buffer_unmap(buffer, &info);
    }
    BufferMap(const BufferMap&) = delete;
    BufferMap& operator=(const BufferMap&) = delete;
    bool Mapped() const { return mapped != FALSE; }
    const guint8* Data() const { return info.data; }
    std::size_t Size() const { return info.size; }

private:
    GstBuffer* buffer;
    GstMapInfo info = GST_MAP_INFO_INIT;
    gboolean mapped;
};

void PostStructure(GstHarkwave* self, GstStructure* structure) {
    gst_element_post_message(GST_ELEMENT(self), gst_message_new_element(GST_OBJECT(self), structure));
}

void PostAll(GstHarkwave* self, std::vector<GstStructure*>& structures) {
    for (GstStructure* s : structures) PostStructure(self, s);
    structures.clear();
}

void FreeAll(std::vector<GstStructure*>& structures) {
    for (GstStructure* s : structures) gst_structure_free(s);
    structures.clear();
}

// A warning per span of seconds the store could not take: they are missing
// from the report and the result file.
void WarnLost(GstHarkwave* self, const std::vector<SecondSpan>& lost) {
    for (const SecondSpan& span : lost) {
        GST_ELEMENT_WARNING(self, RESOURCE, NO_SPACE_LEFT,
                            ("Seconds %" G_GINT64_FORMAT " to %" G_GINT64_FORMAT
                             " could not be stored (out of memory); the report and the result file lack them.",
                             span.startSecond, span.stopSecond - 1),
                            (nullptr));
    }
}

// Stream time of a timestamp in ns, negative before the segment's time 0.
int64_t SignedStreamTime(const GstSegment& segment, GstClockTime pts) {
    if (segment.format != GST_FORMAT_TIME) return static_cast<int64_t>(pts);
    guint64 streamTime = 0;
    const int sign = gst_segment_to_stream_time_full(&segment, GST_FORMAT_TIME, pts, &streamTime);
    if (sign > 0) return static_cast<int64_t>(streamTime);
    if (sign < 0) return -static_cast<int64_t>(streamTime);
    return 0;
}

GstClockTime SecondTimestamp(GstClockTime stretchPts, int64_t index) {
    return stretchPts + static_cast<GstClockTime>(index) * GST_SECOND;
}

bool WithFeatures(GstHarkwave* self) {
    GST_OBJECT_LOCK(self);
    const bool withFeatures = self->features != FALSE;
    GST_OBJECT_UNLOCK(self);
    return withFeatures;
}

// The threads a stretch starting now gets: one when the stream is live (its
// messages come as it plays), else the threads property's, by the rule every
// host follows. Called under the analysis lock (which is never taken under
// the object lock).
unsigned StretchThreads(GstHarkwave* self) {
    if (self->live) return 1;
    GST_OBJECT_LOCK(self);
    const unsigned requested = self->threads;
    GST_OBJECT_UNLOCK(self);
    return AnalysingThreads(requested, UsableCpuCount());
}

// Asks upstream whether the stream is live; a stream that cannot say is
// taken as live, and analysed on the streaming thread as ever.
bool UpstreamIsLive(GstBaseTransform* trans) {
    GstQuery* query = gst_query_new_latency();
    gboolean live = TRUE;
    if (gst_pad_peer_query(GST_BASE_TRANSFORM_SINK_PAD(trans), query))
        gst_query_parse_latency(query, &live, nullptr, nullptr);
    gst_query_unref(query);
    return live != FALSE;
}

// Appends a message structure for each of the last `completed` seconds, then
// lets the store take them.
void DescribeCompleted(GstHarkwave* self, std::size_t completed, bool withFeatures,
                       std::vector<GstStructure*>& messages) {
    StretchAnalysis& analysis = self->core->analysis;
    const GstSegment& segment = GST_BASE_TRANSFORM(self)->segment;
    const std::vector<SecondResult>& seconds = analysis.Seconds();
    const std::vector<SecondFeatures>& features = analysis.Features();
    for (std::size_t i = seconds.size() - completed; i < seconds.size(); ++i) {
        const int64_t index = analysis.FirstSecondIndex() + static_cast<int64_t>(i);
        SecondTimes times;
        times.timestamp = SecondTimestamp(self->stretchPts, index);
        times.streamTime = gst_segment_to_stream_time(&segment, GST_FORMAT_TIME, times.timestamp);
        times.runningTime = gst_segment_to_running_time(&segment, GST_FORMAT_TIME, times.timestamp);
        const SecondFeatures* f = withFeatures && i < features.size() ? &features[i] : nullptr;
        messages.push_back(NewSecondStructure(times, static_cast<int>(index), seconds[i], f));
    }
    analysis.StoreCompleted();
}

// Describes every second still in work on the workers, once done.
void CompleteLocked(GstHarkwave* self, bool withFeatures, std::vector<GstStructure*>& messages) {
    if (!self->core->analysis.InStretch()) return;
    DescribeCompleted(self, self->core->analysis.Complete(), withFeatures, messages);
}

// Ends the stretch in progress: what the resampler still holds of it is
// analysed first, every second still in work finished (their seconds
// described), then the rest is stored.
void EndStretchLocked(GstHarkwave* self, bool withFeatures, std::vector<GstStructure*>& messages) {
    Core& core = *self->core;
    if (!core.analysis.InStretch()) return;
    if (core.conversion.Drain(core.converted) && !core.converted.empty()) {
        const std::size_t completed = core.analysis.Feed(reinterpret_cast<const uint8_t*>(core.converted.data()),
                                                         core.converted.size() * sizeof(int16_t));
        DescribeCompleted(self, completed, withFeatures, messages);
    }
    CompleteLocked(self, withFeatures, messages);
    core.analysis.EndStretch();
}

// Feeds one buffer to the stretch in progress, starting or ending stretches as
// its flags say; appends a message structure per completed second. False when
// the buffer could not be converted.
bool AnalyseBuffer(GstHarkwave* self, GstBuffer* buffer, const BufferMap& map, bool withFeatures,
                   std::vector<GstStructure*>& messages) {
    Core& core = *self->core;
    StretchAnalysis& analysis = core.analysis;
    const GstSegment& segment = GST_BASE_TRANSFORM(self)->segment;
    const GstAudioInfo& info = *GST_AUDIO_FILTER_INFO(self);

    // A discontinuity after the first buffer starts a new stretch; the first
    // buffer after a flush is discontinuous too, and starts the stretch the
    // flush left empty.
    if (analysis.InStretch() && GST_BUFFER_IS_DISCONT(buffer)) EndStretchLocked(self, withFeatures, messages);
    if (map.Size() == 0 || !analysis.Configured() || GST_AUDIO_INFO_BPF(&info) == 0) return true;

    GstClockTime pts = GST_BUFFER_PTS(buffer);
    if (!GST_CLOCK_TIME_IS_VALID(pts)) pts = GST_CLOCK_TIME_IS_VALID(self->nextPts) ? self->nextPts : 0;
    if (!analysis.InStretch()) {
        self->stretchPts = pts;
        core.conversion.Reset();  // no samples of the last stretch in this one
        analysis.SetThreads(StretchThreads(self));
        analysis.BeginStretch(SignedStreamTime(segment, pts));
        GST_DEBUG_OBJECT(self, "a stretch at %" GST_TIME_FORMAT " on %u thread(s)", GST_TIME_ARGS(pts),
                         analysis.ThreadsAtWork());
    }
    std::size_t completed = 0;
    if (core.conversion.Converting()) {
        if (!core.conversion.Convert(buffer, core.converted)) return false;
        completed = analysis.Feed(reinterpret_cast<const uint8_t*>(core.converted.data()),
                                  core.converted.size() * sizeof(int16_t));
    } else {
        completed = analysis.Feed(map.Data(), map.Size());
    }
    const guint64 frames = map.Size() / static_cast<guint64>(GST_AUDIO_INFO_BPF(&info));
    self->nextPts = pts + gst_util_uint64_scale(frames, GST_SECOND, static_cast<guint64>(GST_AUDIO_INFO_RATE(&info)));

    DescribeCompleted(self, completed, withFeatures, messages);
    return true;
}

GstFlowReturn TransformIp(GstBaseTransform* trans, GstBuffer* buffer) {
    GstHarkwave* self = GST_HARKWAVE(trans);
    if (self->core == nullptr) {
        GST_ELEMENT_ERROR(self, RESOURCE, NO_SPACE_LEFT, (nullptr), ("no memory for the analysis"));
        return GST_FLOW_ERROR;
    }
    BufferMap map(buffer);
    if (!map.Mapped()) {
        GST_ELEMENT_ERROR(self, STREAM, FAILED, (nullptr), ("could not read a buffer"));
        return GST_FLOW_ERROR;
    }
    const bool withFeatures = WithFeatures(self);

    std::vector<GstStructure*> messages;
    std::vector<SecondSpan> lost;
    bool converted = true;
    try {
        AnalysisLock lock(self);
        converted = AnalyseBuffer(self, buffer, map, withFeatures, messages);
        lost = self->core->analysis.TakeLost();
    } catch (const std::bad_alloc&) {
        FreeAll(messages);
        GST_ELEMENT_ERROR(self, RESOURCE, NO_SPACE_LEFT, (nullptr), ("out of memory"));
        return GST_FLOW_ERROR;
    }
    PostAll(self, messages);
    WarnLost(self, lost);
    if (!converted) {
        GST_ELEMENT_ERROR(self, STREAM, FORMAT, (nullptr), ("could not convert a buffer for the analysis"));
        return GST_FLOW_ERROR;
    }
    return GST_FLOW_OK;
}

using LockedStep = void (*)(GstHarkwave* self, bool withFeatures, std::vector<GstStructure*>& messages);

// Runs one step on the analysis under its lock, then posts what it describes.
void RunStep(GstHarkwave* self, LockedStep step) {
    if (self->core == nullptr) return;
    const bool withFeatures = WithFeatures(self);
    std::vector<GstStructure*> messages;
    std::vector<SecondSpan> lost;
    try {
        AnalysisLock lock(self);
        step(self, withFeatures, messages);
        lost = self->core->analysis.TakeLost();
    } catch (const std::bad_alloc&) {
        FreeAll(messages);
        GST_ELEMENT_ERROR(self, RESOURCE, NO_SPACE_LEFT, (nullptr), ("out of memory"));
        return;
    }
    PostAll(self, messages);
    WarnLost(self, lost);
}

// The store as a result file, written whole or not at all (never over a
// recording): a regular file through a temporary beside it and a rename, a
// FIFO or device in place.
bool WriteStore(const char* path, const std::vector<Segment>& store, std::string& error) {
    switch (SaveResultFile(path, store, error)) {
        case ResultFileSave::kSaved: return true;
        case ResultFileSave::kNotStorable: error = "the results do not fit the result file format"; return false;
        case ResultFileSave::kNotWritten: return false;
    }
    return false;
}

// End of stream: the last stretch is stored, the whole store reported on the
// bus and, when asked for, written to the result file.
void FinishStream(GstHarkwave* self) {
    if (self->core == nullptr) return;
    GST_OBJECT_LOCK(self);
    gchar* path = g_strdup(self->resultFile);
    const bool withFeatures = self->features != FALSE;
    GST_OBJECT_UNLOCK(self);

    std::vector<GstStructure*> messages;
    GstStructure* report = nullptr;
    std::vector<SecondSpan> lost;
    bool written = true;
    std::string error;
    try {
        AnalysisLock lock(self);
        StretchAnalysis& analysis = self->core->analysis;
        EndStretchLocked(self, withFeatures, messages);
        lost = analysis.TakeLost();
        report = NewReportStructure(analysis.ReportResults());
        if (path != nullptr) written = WriteStore(path, analysis.Store(), error);
    } catch (const std::bad_alloc&) {
        FreeAll(messages);
        GST_ELEMENT_ERROR(self, RESOURCE, NO_SPACE_LEFT, (nullptr), ("out of memory"));
    }
    PostAll(self, messages);
    WarnLost(self, lost);
    if (report != nullptr) PostStructure(self, report);
    if (!written) {
        GST_ELEMENT_ERROR(self, RESOURCE, OPEN_WRITE, ("Could not write the result file \"%s\".", path),
                          ("%s", error.c_str()));
    }
    g_free(path);
}

gboolean SinkEvent(GstBaseTransform* trans, GstEvent* event) {
    GstHarkwave* self = GST_HARKWAVE(trans);
    switch (GST_EVENT_TYPE(event)) {
        case GST_EVENT_FLUSH_STOP:
        case GST_EVENT_GAP:  // no audio for a while: what follows is not contiguous
            RunStep(self, EndStretchLocked);
            break;
        case GST_EVENT_SEGMENT: {
            // The seconds in work are timed on the segment they were heard in.
            RunStep(self, CompleteLocked);
            const bool live = UpstreamIsLive(trans);
            AnalysisLock lock(self);
            self->live = live;
            break;
        }
        case GST_EVENT_EOS:
            FinishStream(self);
            break;
        default:
            break;
    }
    return GST_BASE_TRANSFORM_CLASS(gst_harkwave_parent_class)->sink_event(trans, event);
}

gboolean Start(GstBaseTransform* trans) {
    GstHarkwave* self = GST_HARKWAVE(trans);
    AnalysisLock lock(self);
    self->nextPts = GST_CLOCK_TIME_NONE;
    return TRUE;
}

// Leaving PAUSED (on the way to NULL) ends the stretch in progress; the store
// stays with the element.
gboolean Stop(GstBaseTransform* trans) {
    GstHarkwave* self = GST_HARKWAVE(trans);
    RunStep(self, EndStretchLocked);
    if (self->core == nullptr) return TRUE;
    AnalysisLock lock(self);
    self->core->analysis.ReleaseWorkers();  // idle threads until the next start
    return TRUE;
}

// A new format ends the stretch in progress (its seconds were measured on the
// old one) and sets up the analysed copy; the same format again changes nothing.
gboolean Setup(GstAudioFilter* filter, const GstAudioInfo* info) {
    GstHarkwave* self = GST_HARKWAVE(filter);
    if (self->core == nullptr) return FALSE;
    const bool withFeatures = WithFeatures(self);
    std::vector<GstStructure*> messages;
    std::vector<SecondSpan> lost;
    gboolean ok = FALSE;
    try {
        AnalysisLock lock(self);
        Core& core = *self->core;
        if (core.conversion.SetUpFor(*info)) return TRUE;
        EndStretchLocked(self, withFeatures, messages);
        lost = core.analysis.TakeLost();
        if (core.conversion.Setup(*info)) {
            core.analysis.Configure(core.conversion.Rate(), core.conversion.Channels());
            ok = TRUE;
        }
    } catch (const std::bad_alloc&) {
        FreeAll(messages);
        GST_ELEMENT_ERROR(self, RESOURCE, NO_SPACE_LEFT, (nullptr), ("out of memory"));
        return FALSE;
    }
    PostAll(self, messages);
    WarnLost(self, lost);
    if (!ok) GST_WARNING_OBJECT(self, "no conversion for the analysis of this format");
    return ok;
}

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
    GstHarkwave* self = GST_HARKWAVE(object);
    switch (id) {
        case PROP_FEATURES:
            GST_OBJECT_LOCK(self);
            self->features = g_value_get_boolean(value);
            GST_OBJECT_UNLOCK(self);
            break;
        case PROP_RESULT_FILE:
            GST_OBJECT_LOCK(self);
            g_free(self->resultFile);
            self->resultFile = g_value_dup_string(value);
            GST_OBJECT_UNLOCK(self);
            break;
        case PROP_THREADS:
            GST_OBJECT_LOCK(self);
            self->threads = g_value_get_uint(value);
            GST_OBJECT_UNLOCK(self);
            break;
        default:
            G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
            break;
    }
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
    GstHarkwave* self = GST_HARKWAVE(object);
    switch (id) {
        case PROP_FEATURES:
            GST_OBJECT_LOCK(self);
            g_value_set_boolean(value, self->features);
            GST_OBJECT_UNLOCK(self);
            break;
        case PROP_RESULT_FILE:
            GST_OBJECT_LOCK(self);
            g_value_set_string(value, self->resultFile);
            GST_OBJECT_UNLOCK(self);
            break;
        case PROP_THREADS:
            GST_OBJECT_LOCK(self);
            g_value_set_uint(value, self->threads);
            GST_OBJECT_UNLOCK(self);
            break;
        default:
            G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
            break;
    }
}

void Finalize(GObject* object) {
    GstHarkwave* self = GST_HARKWAVE(object);
    delete self->core;
    g_free(self->resultFile);
    g_mutex_clear(&self->analysisLock);
    G_OBJECT_CLASS(gst_harkwave_parent_class)->finalize(object);
}

constexpr const char* kDescription =
    "Classifies every second of audio into class 1, 2 or 3 with a confidence. Buffers pass "
    "through unchanged; 16-bit audio at 44100 or 48000 Hz in one or two channels is analysed as it "
    "comes, any other raw audio as a copy converted to 16 bits, 44100 Hz (for 11025, 22050, 88200 Hz "
    "...) or 48000 Hz, and mono (for more than two channels). A stretch of analysis runs from the "
    "first buffer to a flush, a gap, a discontinuity or the end of stream; its seconds are stored "
    "as they complete, each replacing an earlier analysis of the same second. A stream that is not "
    "live is analysed on several threads (see threads), its messages still in stream order.";

constexpr const char* kSecondMessage =
    "\"harkwave\" per completed second: timestamp, stream-time, running-time (guint64, start of "
    "the second), second (gint, index in the stretch), class (gint, 1 to 3), confidence (gdouble), "
    "value (gint, (class - 1) * 100 + confidence percent); with features=true also "
    "meanZeroCrossings, meanThresholdCrossings, meanPeriodicity, agreementRatio, meanMagnitude, "
    "quietRatio, aperiodicRatio (gdouble)";

constexpr const char* kReportMessage =
    "\"harkwave-report\" at end of stream: time (GstValueArray of gint64, start of each reported "
    "second in 100 ns units) and value (GstValueArray of gint), one entry per second of every "
    "stored segment";

}  // namespace

static void gst_harkwave_class_init(GstHarkwaveClass* klass) {
    GObjectClass* objectClass = G_OBJECT_CLASS(klass);
    GstElementClass* elementClass = GST_ELEMENT_CLASS(klass);
    GstBaseTransformClass* transformClass = GST_BASE_TRANSFORM_CLASS(klass);
    GstAudioFilterClass* filterClass = GST_AUDIO_FILTER_CLASS(klass);

    GST_DEBUG_CATEGORY_INIT(harkwave_debug, "harkwave", 0, "Harkwave audio analysis");

    objectClass->set_property = SetProperty;
    objectClass->get_property = GetProperty;
    objectClass->finalize = Finalize;

    const auto flags = static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS |
                                                GST_PARAM_MUTABLE_PLAYING);
    g_object_class_install_property(
        objectClass, PROP_FEATURES,
        g_param_spec_boolean("features", "Features",
                             "Add the seven per-second features (meanZeroCrossings, "
                             "meanThresholdCrossings, meanPeriodicity, agreementRatio, meanMagnitude, "
                             "quietRatio, aperiodicRatio) to every \"harkwave\" message",
                             FALSE, flags));
    g_object_class_install_property(
        objectClass, PROP_RESULT_FILE,
        g_param_spec_string("result-file", "Result file",
                            "At end of stream, write every stored segment to this file in the "
                            "result text file format, whole or not at all: through a temporary file "
                            "in the same folder and a rename (a FIFO or a device in place). None: no file",
                            nullptr, flags));
    g_object_class_install_property(
        objectClass, PROP_THREADS,
        g_param_spec_uint("threads", "Threads",
                          "Threads that analyse a stream that is not live (a file), each taking whole "
                          "seconds; the messages still come in stream order, each a little after the "
                          "buffer that completes its second, all before end of stream goes on. 0: one "
                          "per CPU this process may use (at most 16); 1: on the streaming thread as each "
                          "buffer comes. A live stream is always analysed on the streaming thread. Read "
                          "at the start of each stretch",
                          0, kMostThreads, 0, flags));

    gst_element_class_set_static_metadata(elementClass, "Harkwave audio analysis",
                                          "Filter/Analyzer/Audio", kDescription, "Harkwave developers");
    gst_element_class_add_static_metadata(elementClass, "message-harkwave", kSecondMessage);
    gst_element_class_add_static_metadata(elementClass, "message-harkwave-report", kReportMessage);

    GstCaps* caps = gst_caps_from_string(kCaps);
    gst_audio_filter_class_add_pad_templates(filterClass, caps);
    gst_caps_unref(caps);

    transformClass->transform_ip = TransformIp;
    transformClass->sink_event = SinkEvent;
    transformClass->start = Start;
    transformClass->stop = Stop;
    transformClass->passthrough_on_same_caps = TRUE;
    transformClass->transform_ip_on_passthrough = TRUE;
    filterClass->setup = Setup;
}

static void gst_harkwave_init(GstHarkwave* self) {
    self->features = FALSE;
    self->resultFile = nullptr;
    self->threads = 0;
    g_mutex_init(&self->analysisLock);
    try {
        self->core = new Core();
    } catch (const std::bad_alloc&) {
        self->core = nullptr;
    }
    self->stretchPts = 0;
    self->nextPts = GST_CLOCK_TIME_NONE;
    self->live = true;
}
