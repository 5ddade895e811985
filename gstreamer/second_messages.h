// The element's bus messages.
//
// "harkwave", one per completed second:
//   timestamp, stream-time, running-time (guint64, ns): the start of the second
//   second (gint): its index in the stretch
//   class (gint) 1..3, confidence (gdouble), value (gint): the integer a result
//   sink receives for the second, (class - 1) * 100 + confidence percent
//   and, when asked for, the seven features as gdouble: meanZeroCrossings,
//   meanThresholdCrossings, meanPeriodicity, agreementRatio, meanMagnitude,
//   quietRatio, aperiodicRatio
// "harkwave-report", once at end of stream: every reported second of every
//   stretch, as two GstValueArrays of equal length:
//   time (gint64, 100 ns units) and value (gint)
#ifndef HARKWAVE_GSTREAMER_SECOND_MESSAGES_H
#define HARKWAVE_GSTREAMER_SECOND_MESSAGES_H

#include <gst/gst.h>

#include <vector>

#include "analysis/audio_analyzer.h"
#include "host/report_collector.h"

struct SecondTimes {
    GstClockTime timestamp;
    GstClockTime streamTime;
    GstClockTime runningTime;
};

GstStructure* NewSecondStructure(const SecondTimes& times, int index, const SecondResult& result,
                                 const SecondFeatures* features);
GstStructure* NewReportStructure(const std::vector<ReportedSecond>& report);

#endif
