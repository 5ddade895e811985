// The Vamp plugin harkwave:classes: the engine over what a host such as an
// audio editor hands it, one or two channels at any rate. Its outputs, per
// second of input: the class as a labelled one-second segment, the
// confidence, and the seven features the classifier read, the numbers of
// `harkwave features` (as float, which is what Vamp carries). No exception
// leaves it: a failure ends the analysis with the seconds found so far.
#ifndef HARKWAVE_VAMP_CLASSES_PLUGIN_H
#define HARKWAVE_VAMP_CLASSES_PLUGIN_H

#include <vamp-sdk/Plugin.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "harkwave/analysis.h"
#include "vamp/host_blocks.h"

class ClassesPlugin : public Vamp::Plugin {
public:
    explicit ClassesPlugin(float inputSampleRate);
    ~ClassesPlugin() override;
    ClassesPlugin(const ClassesPlugin&) = delete;
    ClassesPlugin& operator=(const ClassesPlugin&) = delete;

    std::string getIdentifier() const override { return "classes"; }
    std::string getName() const override { return "Harkwave classes"; }
    std::string getDescription() const override;
    std::string getMaker() const override { return "Harkwave"; }
    std::string getCopyright() const override { return "MIT licence"; }
    int getPluginVersion() const override { return 1; }

    InputDomain getInputDomain() const override { return TimeDomain; }
    size_t getPreferredBlockSize() const override;
    size_t getPreferredStepSize() const override { return getPreferredBlockSize(); }
    size_t getMinChannelCount() const override { return 1; }
    size_t getMaxChannelCount() const override { return 2; }

    OutputList getOutputDescriptors() const override;
    bool initialise(size_t channels, size_t stepSize, size_t blockSize) override;
    void reset() override;
    FeatureSet process(const float* const* inputBuffers, Vamp::RealTime timestamp) override;
    FeatureSet getRemainingFeatures() override;

private:
    static OutputList Outputs();
    // Feeds the engine and adds the seconds it completed to `features`.
    void Analyse(const std::vector<int16_t>& pcm, FeatureSet& features);
    void AddSecond(const harkwave_second& second, FeatureSet& features) const;

    struct AnalyzerFreer {
        void operator()(harkwave_analyzer* a) const { harkwave_analyzer_destroy(a); }
    };
    std::unique_ptr<harkwave_analyzer, AnalyzerFreer> analyzer_;
    HostBlocks blocks_;
    std::vector<int16_t> pcm_;
    std::vector<harkwave_second> seconds_;
    Vamp::RealTime origin_;  // the first block's time: second 0 starts there
    bool started_ = false;
    bool failed_ = false;
};

#endif
