/*
 * Builds the two GstStructures that carry results out of the element: one for a single second, one
 * for the whole report. Each builder allocates a fresh structure and returns it, so the caller
 * owns it until it passes it on. The report builder walks the same vector twice, so entry i of
 * both arrays describes the same second.
 */
#include "gstreamer/second_messages.h"

#include <cstddef>

#include "results/report_segments.h"

namespace {

template <typename T, typename Set>
void TakeArray(GstStructure* structure, const char* field, GType type, const std::vector<T>& items,
               Set set) {
    // Ownership moves upward: the array takes each element and the structure takes the array, so
    // nothing is unset here. An empty report still yields the field, holding an empty array.
    GValue array = G_VALUE_INIT;
    g_value_init(&array, GST_TYPE_ARRAY);
    for (const T& item : items) {
        GValue element = G_VALUE_INIT;
        g_value_init(&element, type);
        set(&element, item);
        gst_value_array_append_and_take_value(&array, &element);
    }
    gst_structure_take_value(structure, field, &array);
}

}  // namespace

GstStructure* NewSecondStructure(const SecondTimes& times, int index, const SecondResult& result,
                                 const SecondFeatures* features) {
    GstStructure* s = gst_structure_new(
        "harkwave", "timestamp", G_TYPE_UINT64, times.timestamp, "stream-time", G_TYPE_UINT64,
        times.streamTime, "running-time", G_TYPE_UINT64, times.runningTime, "second", G_TYPE_INT,
        index, "class", G_TYPE_INT, result.classId, "confidence", G_TYPE_DOUBLE, result.confidence,
        "value", G_TYPE_INT, ReportedValue(result), nullptr);
    if (features != nullptr) {
        // Names and values are paired by index alone, so both arrays must keep the same order.
        for (std::size_t i = 0; i < kSecondFeatureCount; ++i)
            gst_structure_set(s, kSecondFeatureNames[i], G_TYPE_DOUBLE, (*features)[i], nullptr);
    }
    return s;
}

GstStructure* NewReportStructure(const std::vector<ReportedSecond>& report) {
    GstStructure* s = gst_structure_new_empty("harkwave-report");
    TakeArray(s, "time", G_TYPE_INT64, report,
              [](GValue* v, const ReportedSecond& r) { g_value_set_int64(v, r.time); });
    TakeArray(s, "value", G_TYPE_INT, report,
              [](GValue* v, const ReportedSecond& r) { g_value_set_int(v, r.value); });
    return s;
}
