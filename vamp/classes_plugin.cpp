/*
 * Runs the engine inside a Vamp host and turns each completed second into one entry per output.
 * The host calls initialise, then process for each block, then getRemainingFeatures. Each block
 * passes through blocks_, which yields 16-bit samples in the engine's format, then through
 * Analyse, which takes the finished seconds, and AddSecond, which files them under their output
 * numbers. After a failure, failed_ makes further calls return nothing until reset or initialise
 * succeeds.
 */
#include "vamp/classes_plugin.h"

#include <new>

#include "analysis/second_features.h"

namespace {

// These numbers are the keys of the returned feature set, and the host matches them with positions
// in the list from Outputs. Both must keep the same order.
enum Output { kClass = 0, kConfidence = 1, kFirstFeature = 2 };

// The features of a second in the order the classifier reads them, named as
// the columns of `harkwave features`.
struct FeatureOutput {
    const char* identifier;
    const char* name;
    const char* unit;
    const char* description;
    // A pointer to member, so that AddSecond can read the field with second.*value and needs no
    // switch over the features.
    double harkwave_second::*value;
};

// The position here sets the output number in both Outputs and AddSecond: entry 3, the agreement
// ratio, is output 5. Reordering the table renumbers the outputs.
const FeatureOutput kFeatures[] = {
    {kSecondFeatureNames[kMeanZeroCrossings], "Mean zero crossings", "crossings/frame",
     "Zero crossings per 20 ms analysis frame, averaged over the second", &harkwave_second::mean_zero_crossings},
    {kSecondFeatureNames[kMeanThresholdCrossings], "Mean threshold crossings", "crossings/frame",
     "Crossings of the frame's amplitude threshold per analysis frame, averaged over the second",
     &harkwave_second::mean_threshold_crossings},
    {kSecondFeatureNames[kMeanPeriodicity], "Mean periodicity", "",
     "How periodic the frames are, 0 to 1, averaged over the second", &harkwave_second::mean_periodicity},
    {kSecondFeatureNames[kAgreementRatio], "Pitch agreement ratio", "",
     "Share of the second's frames whose two pitch estimates agree", &harkwave_second::agreement_ratio},
    {kSecondFeatureNames[kMeanMagnitude], "Mean magnitude", "16-bit units",
     "Mean absolute sample of the frames, in 16-bit sample units, averaged over the second",
     &harkwave_second::mean_magnitude},
    {kSecondFeatureNames[kQuietRatio], "Quiet ratio", "", "Share of the second's frames below half the mean magnitude",
     &harkwave_second::quiet_ratio},
    {kSecondFeatureNames[kAperiodicRatio], "Aperiodic ratio", "", "Share of the second's frames with a periodicity below 0.3",
     &harkwave_second::aperiodic_ratio},
};

// One value per second, which suits the confidence and the features as it is. The class output
// changes the sample type afterwards.
Vamp::Plugin::OutputDescriptor PerSecond(const char* identifier, const char* name, const char* unit,
                                         const char* description) {
    Vamp::Plugin::OutputDescriptor d;
    d.identifier = identifier;
    d.name = name;
    d.unit = unit;
    d.description = description;
    d.hasFixedBinCount = true;
    d.binCount = 1;
    d.sampleType = Vamp::Plugin::OutputDescriptor::FixedSampleRate;
    d.sampleRate = 1.0f;
    return d;
}

}  // namespace

ClassesPlugin::ClassesPlugin(float inputSampleRate) : Vamp::Plugin(inputSampleRate) {}

ClassesPlugin::~ClassesPlugin() = default;

std::string ClassesPlugin::getDescription() const {
    return "Puts every second of the input into class 1, 2 or 3 with a confidence, as the harkwave command "
           "line does; rates other than 44100 and 48000 Hz are converted as it converts them";
}

size_t ClassesPlugin::getPreferredBlockSize() const { return HostBlocks::PreferredBlockSize(m_inputSampleRate); }

Vamp::Plugin::OutputList ClassesPlugin::getOutputDescriptors() const {
    try {
        return Outputs();
    } catch (const std::exception&) {
        return OutputList();  // out of memory: nothing crosses into the host
    }
}

Vamp::Plugin::OutputList ClassesPlugin::Outputs() {
    OutputList outputs;
    OutputDescriptor classes = PerSecond("class", "Class", "",
                                         "The class of each second, 1, 2 or 3, as a labelled segment of one second");
    // Each class entry carries its own time and duration, so it is declared as variable; the rate
    // then only states the time resolution.
    classes.sampleType = OutputDescriptor::VariableSampleRate;
    classes.sampleRate = 1.0f;
    classes.hasDuration = true;
    classes.hasKnownExtents = true;
    classes.minValue = 1;
    classes.maxValue = 3;
    classes.isQuantized = true;
    classes.quantizeStep = 1;
    outputs.push_back(classes);
    OutputDescriptor confidence =
        PerSecond("confidence", "Confidence", "", "How sure the classifier is of the second's class, 0.5 to 1");
    confidence.hasKnownExtents = true;
    confidence.minValue = 0;
    confidence.maxValue = 1;
    outputs.push_back(confidence);
    for (const FeatureOutput& f : kFeatures) outputs.push_back(PerSecond(f.identifier, f.name, f.unit, f.description));
    return outputs;
}

bool ClassesPlugin::initialise(size_t channels, size_t stepSize, size_t blockSize) {
    // Blocks that overlap would hand samples over twice.
    if (stepSize != blockSize || channels < getMinChannelCount() || channels > getMaxChannelCount()) return false;
    std::string error;
    try {
        // Setup comes first because the engine below is created for the format that blocks_
        // delivers, which may differ from the host's rate.
        if (!blocks_.Setup(m_inputSampleRate, channels, blockSize, error)) return false;
    } catch (const std::exception&) {
        return false;
    }
    harkwave_analyzer* made = nullptr;
    if (harkwave_analyzer_create(blocks_.Analysed().sampleRate, blocks_.Analysed().channels, &made) != HARKWAVE_OK)
        return false;
    // Takes ownership, and frees the analyzer of an earlier initialise if there was one.
    analyzer_.reset(made);
    started_ = false;
    failed_ = false;
    return true;
}

void ClassesPlugin::reset() {
    started_ = false;
    // The tests stop at the first failure, and a missing analyzer counts as one. If all succeed,
    // an earlier failure is cleared and the plugin can run again.
    failed_ = !analyzer_ || harkwave_analyzer_reset(analyzer_.get()) != HARKWAVE_OK || !blocks_.Reset();
}

Vamp::Plugin::FeatureSet ClassesPlugin::process(const float* const* inputBuffers, Vamp::RealTime timestamp) {
    FeatureSet features;
    if (!analyzer_ || failed_) return features;
    if (!started_) {
        // Engine seconds count from 0, so the first block's time is kept as their offset: if the
        // host starts at 12.5 s, second 3 is stamped 15.5 s.
        origin_ = timestamp;
        started_ = true;
    }
    try {
        pcm_.clear();
        // A plain false is turned into an exception so that it ends in the same handler as a real
        // one.
        if (!blocks_.Take(inputBuffers, pcm_)) throw std::bad_alloc();
        Analyse(pcm_, features);
    } catch (const std::exception&) {
        failed_ = true;  // the seconds handed out so far stand
    }
    return features;
}

Vamp::Plugin::FeatureSet ClassesPlugin::getRemainingFeatures() {
    FeatureSet features;
    if (!analyzer_ || failed_) return features;
    try {
        pcm_.clear();
        // The input is over, so whatever samples blocks_ still gives out are analysed now, with
        // the same failure handling as in process.
        if (!blocks_.End(pcm_)) throw std::bad_alloc();
        Analyse(pcm_, features);
    } catch (const std::exception&) {
        failed_ = true;
    }
    return features;
}

// Throws on an engine failure and leaves the handling to process and getRemainingFeatures, which
// set failed_.
void ClassesPlugin::Analyse(const std::vector<int16_t>& pcm, FeatureSet& features) {
    if (harkwave_analyzer_process_samples(analyzer_.get(), pcm.data(), pcm.size()) != HARKWAVE_OK)
        throw std::bad_alloc();
    size_t available = 0;
    harkwave_analyzer_available_seconds(analyzer_.get(), &available);
    // The usual case with small blocks: 1024 samples at 44100 Hz last about 23 ms, so many calls
    // complete no second.
    if (available == 0) return;
    // The buffer must have its full size before the engine writes into it. It is a member, so its
    // memory is used again by later calls.
    seconds_.resize(available);
    size_t taken = 0;
    harkwave_analyzer_take_seconds(analyzer_.get(), seconds_.data(), seconds_.size(), &taken);
    // Only the seconds' features are wanted: an endless stream keeps none.
    harkwave_analyzer_forget_taken(analyzer_.get());
    // Counts up to what was really taken, not to the size of the buffer.
    for (size_t i = 0; i < taken; ++i) AddSecond(seconds_[i], features);
}

void ClassesPlugin::AddSecond(const harkwave_second& second, FeatureSet& features) const {
    Feature feature;
    feature.hasTimestamp = true;
    feature.timestamp = origin_ + Vamp::RealTime(static_cast<int>(second.second), 0);
    feature.values.assign(1, static_cast<float>(second.class_id));

    // Copied before the duration and label are set, so that feature stays a plain timed value for
    // the other outputs.
    Feature segment = feature;
    segment.hasDuration = true;
    segment.duration = Vamp::RealTime(1, 0);
    segment.label = "class " + std::to_string(second.class_id);
    features[kClass].push_back(segment);

    // From here one object serves the remaining outputs: the timestamp stays and only the value
    // changes. push_back stores a copy, so earlier entries are not altered.
    feature.values[0] = static_cast<float>(second.confidence);
    features[kConfidence].push_back(feature);
    for (size_t f = 0; f < sizeof kFeatures / sizeof kFeatures[0]; ++f) {
        feature.values[0] = static_cast<float>(second.*kFeatures[f].value);
        // Indexing the map creates an output's list on first use. The table index f is shifted by
        // 2, past class and confidence.
        features[kFirstFeature + static_cast<int>(f)].push_back(feature);
    }
}
