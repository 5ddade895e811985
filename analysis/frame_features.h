// The eleven steps that turn one analysis frame into its five features, in
// their plain form: the definition every faster form must match bit for bit.
//
// n is the frame length N, p the linear-prediction order. Every value that is
// stored in single precision is the double result rounded to float; integer
// sums are exact; nothing here allocates or keeps state.
#ifndef HARKWAVE_ANALYSIS_FRAME_FEATURES_H
#define HARKWAVE_ANALYSIS_FRAME_FEATURES_H

#include <cstdint>

// No peak found by FindFirstPeak.
constexpr int32_t kNoPeak = -1;

struct FrameFeatures {
    float periodicity = 0.0f;
    int32_t zeroCrossings = 0;
    double weightedMagnitude = 0.0;
    double peakAgreement = 0.0;  // 0.0, 1.0 or 2.0
    int32_t thresholdCrossings = 0;
};

// 1. windowed[i] = trunc(frame[i] * window[i]) in double; fits 16 bits because
//    no weight exceeds 1.0.
void ApplyWindow(const int16_t* frame, const double* window, int32_t n, int16_t* windowed);

// 2. autocorrelation[k] = float(R[k] / float(R[0])) with R exact in 64 bits;
//    returns the highest value from the first negative lag on (0.0 if none).
float ComputePeriodicity(const int16_t* windowed, int32_t n, float* autocorrelation);

// 3. Sign changes of the windowed frame; zero counts as positive.
int32_t CountZeroCrossings(const int16_t* windowed, int32_t n);

// 4. sum |frame[i]| * window[i] in frame order, divided by n, in double.
double ComputeWeightedMagnitude(const int16_t* frame, const double* window, int32_t n);

// 5. r[k] = float((1 / E) * r[k]) for k = 0 ... p, each r[k] a single-precision
//    running sum of the exact products frame[i] * frame[i - k].
void ComputeLpcAutocorrelation(const int16_t* frame, int32_t n, int32_t p, float* r);

// 6. Levinson-Durbin on r[0 ... p]: replaces r[1 ... p] with a[1 ... p];
//    a is scratch for p + 1 coefficients.
void SolveLevinsonDurbin(float* r, int32_t p, float* a);

// 7. model[i] for i < n / 2: autocorrelation[i] below p, then the prediction
//    sum a[1] m[i - 1] + ... + a[p] m[i - p] as a single-precision running sum.
//    Lags n / 2 ... n - 1 are left as they are (the analyzer keeps them 0.0).
void ExtendAutocorrelation(const float* autocorrelation, const float* a, int32_t n, int32_t p,
                           float* model);

// 8./9. Lowest lag i in p ... n - 6, from the first negative value on, that is a
//    strict local maximum above 0.1 and above its neighbours at distance 5;
//    kNoPeak if none.
int32_t FindFirstPeak(const float* v, int32_t n, int32_t p);

// 10. 2.0 when both peaks exist and lie less than 10 lags apart, 1.0 when both
//     exist, 0.0 otherwise.
double ComputePeakAgreement(int32_t autocorrelationPeak, int32_t modelPeak);

// 11. Changes between below and above 0.1 over model[0 ... n - 1]; a NaN keeps
//     the previous state.
int32_t CountThresholdCrossings(const float* model, int32_t n);

// Work buffers of one frame; model must be zero from index n / 2 on.
struct FrameScratch {
    int16_t* windowed;       // n
    float* autocorrelation;  // n
    float* model;            // n
    float* lpc;              // p + 1
    float* coefficients;     // p + 1
};

// All eleven steps in order.
FrameFeatures AnalyzeFrame(const int16_t* frame, const double* window, int32_t n, int32_t p,
                           const FrameScratch& scratch);

#endif
