/*
 * Computes five features of one frame with scalar loops in which the points of rounding and the
 * order of summation are part of the result. The work runs along two paths: the windowed samples
 * give the normalized autocorrelation and the zero crossings, the raw samples the weighted
 * magnitude and the prediction coefficients. The paths meet in the model sequence, whose head is
 * copied from the autocorrelation and whose later lags are predicted. Both sequences are then
 * searched for a peak.
 */
#include "analysis/frame_features.h"


void ApplyWindow(const int16_t* frame, const double* window, int32_t n, int16_t* windowed) {
    for (int32_t i = 0; i < n; ++i) {
        // The cast drops the fraction towards zero: -7 * 0.5 = -3.5 is stored as -3.
        windowed[i] = static_cast<int16_t>(static_cast<double>(frame[i]) * window[i]);
    }
}

float ComputePeriodicity(const int16_t* windowed, int32_t n, float* autocorrelation) {
    int64_t r0 = 0;
    for (int32_t i = 0; i < n; ++i) {
        // One product is at most 2^30, for -32768 squared, so it fits 32 bits; the sum needs 64.
        r0 += static_cast<int32_t>(windowed[i]) * static_cast<int32_t>(windowed[i]);
    }
    autocorrelation[0] = 1.0f;
    if (n < 2) {
        return 0.0f;
    }
    // R[0] passes through float before the double division, which can change the last bits of
    // every lag. If all windowed samples are zero, each v is 0 / 0, a NaN: both tests below fail
    // and the result stays 0.0.
    const double r0f = static_cast<double>(static_cast<float>(r0));
    float best = 0.0f;
    bool negativeSeen = false;
    for (int32_t k = 1; k < n; ++k) {
        int64_t rk = 0;
        for (int32_t i = 0; i + k < n; ++i) {
            rk += static_cast<int32_t>(windowed[i]) * static_cast<int32_t>(windowed[i + k]);
        }
        const double v = static_cast<double>(rk) / r0f;
        autocorrelation[k] = static_cast<float>(v);
        if (v < 0.0) {
            negativeSeen = true;
        }
        // A v above best cannot round to a float below best, so best never falls.
        if (negativeSeen && v > static_cast<double>(best)) {
            best = autocorrelation[k];
        }
    }
    return best;
}

int32_t CountZeroCrossings(const int16_t* windowed, int32_t n) {
    if (n < 1) {
        return 0;
    }
    bool negative = windowed[0] < 0;
    int32_t count = 0;
    for (int32_t i = 1; i < n; ++i) {
        const bool sampleNegative = windowed[i] < 0;
        if (sampleNegative != negative) {
            ++count;
            negative = sampleNegative;
        }
    }
    return count;
}

double ComputeWeightedMagnitude(const int16_t* frame, const double* window, int32_t n) {
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const double weighted = static_cast<double>(frame[i]) * window[i];
        // Zero samples add nothing, and subtracting the negative ones sums magnitudes without
        // calling abs.
        if (frame[i] > 0) {
            sum += weighted;
        } else if (frame[i] < 0) {
            sum -= weighted;
        }
    }
    return sum / static_cast<double>(n);
}

void ComputeLpcAutocorrelation(const int16_t* frame, int32_t n, int32_t p, float* r) {
    // E < n * 2^30 < 2^53: the double sum of the squares is exact.
    double energy = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        energy += static_cast<double>(static_cast<int32_t>(frame[i]) * static_cast<int32_t>(frame[i]));
    }
    // For an all-zero frame inv is infinite and each r[k] becomes infinity times zero, a NaN.
    const double inv = 1.0 / energy;
    for (int32_t k = 0; k <= p; ++k) {
        float sum = 0.0f;
        for (int32_t i = k; i < n; ++i) {
            const int32_t product = static_cast<int32_t>(frame[i]) * static_cast<int32_t>(frame[i - k]);
            // float + integer below 2^30 is exact in double: one rounding per step.
            sum = static_cast<float>(static_cast<double>(sum) + static_cast<double>(product));
        }
        r[k] = static_cast<float>(inv * static_cast<double>(sum));
    }
}

void SolveLevinsonDurbin(float* r, int32_t p, float* a) {
    // Keeps the first division by err away from zero; a NaN does not match and passes through.
    if (r[0] == 0.0f) {
        r[0] = 1e-30f;
    }
    float err = r[0];
    for (int32_t i = 1; i <= p; ++i) {
        double acc = 0.0;
        for (int32_t j = 1; j < i; ++j) {
            acc += static_cast<double>(a[j]) * static_cast<double>(r[i - j]);
        }
        // With r = 1, 0.5, 0.4: order 1 gives k = 0.5 and err = 0.75. Order 2 gives acc = 0.25, k
        // = 0.15 / 0.75 = 0.2, and so a[1] = 0.5 - 0.2 * 0.5 = 0.4, a[2] = 0.2.
        const float k = static_cast<float>((static_cast<double>(r[i]) - acc) / static_cast<double>(err));
        const double kd = static_cast<double>(k);
        // a[j] - k a[i - j] with the previous order's values on both sides:
        // update the pairs (j, i - j) together.
        for (int32_t j = 1, m = i - 1; j <= m; ++j, --m) {
            // Both old values are read before either is written, since a[m] needs the a[j] of the
            // previous order.
            const double aj = static_cast<double>(a[j]);
            const double am = static_cast<double>(a[m]);
            a[j] = static_cast<float>(aj - kd * am);
            if (m != j) {
                a[m] = static_cast<float>(am - kd * aj);
            }
        }
        a[i] = k;
        // k^2 as (double)k * (double)k: exact, equal to pow(k, 2.0).
        err = static_cast<float>(static_cast<double>(err) * (1.0 - kd * kd));
    }
    for (int32_t j = 1; j <= p; ++j) {
        r[j] = a[j];
    }
}

void ExtendAutocorrelation(const float* autocorrelation, const float* a, int32_t n, int32_t p,
                           float* model) {
    const int32_t half = n / 2;
    for (int32_t i = 0; i < half; ++i) {
        if (i < p) {
            model[i] = autocorrelation[i];
            continue;
        }
        // Since i >= p here, model[i - j] never reaches below index 0. It may be a value predicted
        // in an earlier pass, so the lags must be filled in ascending order.
        float sum = 0.0f;
        for (int32_t j = 1; j <= p; ++j) {
            // The product of two floats is exact in double; the sum is rounded
            // to double, then stored in single precision.
            sum = static_cast<float>(static_cast<double>(sum) +
                                     static_cast<double>(a[j]) * static_cast<double>(model[i - j]));
        }
        model[i] = sum;
    }
}

int32_t FindFirstPeak(const float* v, int32_t n, int32_t p) {
    bool negativeSeen = false;
    // The neighbours at distance 5 must exist: below index 5 nothing is a peak.
    for (int32_t i = p; i <= n - 6; ++i) {
        // Noted before the index test below, so a negative value at a lag under 5 still opens the
        // search; values before lag p are not looked at.
        if (v[i] < 0.0f) {
            negativeSeen = true;
        }
        if (!negativeSeen || i < 5) {
            continue;
        }
        const double value = static_cast<double>(v[i]);
        if (v[i - 1] < v[i] && v[i] > v[i + 1] && value > 0.1 && v[i] > v[i - 5] && v[i] > v[i + 5]) {
            return i;
        }
    }
    return kNoPeak;
}

double ComputePeakAgreement(int32_t autocorrelationPeak, int32_t modelPeak) {
    // Tested before the distance, because kNoPeak is -1 and would otherwise count as close to a
    // real peak at lag 5.
    if (autocorrelationPeak == kNoPeak || modelPeak == kNoPeak) {
        return 0.0;
    }
    const int32_t d = autocorrelationPeak - modelPeak;
    return (d > -10 && d < 10) ? 2.0 : 1.0;
}

int32_t CountThresholdCrossings(const float* model, int32_t n) {
    if (n < 1) {
        return 0;
    }
    // The starting state is taken against 0.0, not 0.1, and a NaN starts high.
    bool high = !(static_cast<double>(model[0]) < 0.0);
    int32_t count = 0;
    for (int32_t i = 1; i < n; ++i) {
        const double value = static_cast<double>(model[i]);
        bool state = high;
        // No float equals the double 0.1, so only a NaN fails both tests and keeps the state.
        if (value < 0.1) {
            state = false;
        } else if (value > 0.1) {
            state = true;
        }
        if (state != high) {
            ++count;
            high = state;
        }
    }
    return count;
}

FrameFeatures AnalyzeFrame(const int16_t* frame, const double* window, int32_t n, int32_t p,
                           const FrameScratch& scratch) {
    FrameFeatures features;
    ApplyWindow(frame, window, n, scratch.windowed);
    features.periodicity = ComputePeriodicity(scratch.windowed, n, scratch.autocorrelation);
    features.zeroCrossings = CountZeroCrossings(scratch.windowed, n);
    features.weightedMagnitude = ComputeWeightedMagnitude(frame, window, n);
    ComputeLpcAutocorrelation(frame, n, p, scratch.lpc);
    SolveLevinsonDurbin(scratch.lpc, p, scratch.coefficients);
    // scratch.lpc now holds the coefficients in 1 ... p, no longer the autocorrelation of step 5.
    ExtendAutocorrelation(scratch.autocorrelation, scratch.lpc, n, p, scratch.model);
    const int32_t autocorrelationPeak = FindFirstPeak(scratch.autocorrelation, n, p);
    const int32_t modelPeak = FindFirstPeak(scratch.model, n, p);
    features.peakAgreement = ComputePeakAgreement(autocorrelationPeak, modelPeak);
    // The scan covers the zero tail too, so a model still above 0.1 at its last computed lag gains
    // one more crossing.
    features.thresholdCrossings = CountThresholdCrossings(scratch.model, n);
    return features;
}
