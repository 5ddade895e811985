// A small Vamp host on the SDK's host library that prints every feature of
// harkwave:classes with nine significant digits, enough to tell every float
// apart:
//     value_host FILE.wav [BLOCK]
// FILE is 16-bit PCM (any rate, one or two channels), handed over as hosts
// hand it, as floats of sample / 32768, in blocks of the plugin's preferred
// size (or BLOCK), the last one padded with zeros. Lines:
//     output,seconds,value,label
// The plugin is found on VAMP_PATH. Exit status 1 on any failure.
#include <vamp-hostsdk/PluginHostAdapter.h>
#include <vamp-hostsdk/PluginLoader.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "input/byte_source.h"
#include "input/wav_reader.h"

namespace {

using Vamp::Plugin;
using Vamp::RealTime;
using Vamp::HostExt::PluginLoader;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

bool ReadSamples(const char* path, WavFormat& format, std::vector<int16_t>& samples) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path, "rb"));
    if (!file) return false;
    FileByteSource source(file.get());
    WavReader reader(source);
    if (reader.ReadHeader() != WavStatus::kOk) return false;
    format = reader.Format();
    if (format.encoding != kWaveFormatPcm || format.bitsPerSample != 16) return false;
    int16_t buffer[4096];
    for (size_t n; (n = reader.ReadData(buffer, sizeof buffer)) > 0;) samples.insert(samples.end(), buffer, buffer + n / 2);
    return true;
}

void Print(const Plugin::OutputList& outputs, const Plugin::FeatureSet& features) {
    for (const auto& [index, list] : features)
        for (const Plugin::Feature& f : list)
            std::printf("%s,%s,%.9g,%s\n", outputs[static_cast<size_t>(index)].identifier.c_str(),
                        f.timestamp.toString().c_str(), f.values.empty() ? 0.0 : static_cast<double>(f.values[0]),
                        f.label.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: value_host FILE.wav [BLOCK]\n");
        return 1;
    }
    WavFormat format;
    std::vector<int16_t> samples;
    if (!ReadSamples(argv[1], format, samples)) {
        std::fprintf(stderr, "value_host: %s: not a 16-bit PCM WAV file\n", argv[1]);
        return 1;
    }
    const auto rate = static_cast<float>(format.sampleRate);
    PluginLoader* loader = PluginLoader::getInstance();
    std::unique_ptr<Plugin> plugin(loader->loadPlugin(loader->composePluginKey("harkwave", "classes"), rate));
    if (!plugin) {
        std::fprintf(stderr, "value_host: harkwave:classes not found on VAMP_PATH\n");
        return 1;
    }
    const size_t channels = format.channels;
    const size_t block = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : plugin->getPreferredBlockSize();
    if (!plugin->initialise(channels, block, block)) {
        std::fprintf(stderr, "value_host: the plugin refused %zu channel(s) in blocks of %zu\n", channels, block);
        return 1;
    }
    const Plugin::OutputList outputs = plugin->getOutputDescriptors();
    const size_t frames = samples.size() / channels;
    std::vector<std::vector<float>> buffers(channels, std::vector<float>(block));
    std::vector<const float*> planes;
    for (const auto& b : buffers) planes.push_back(b.data());
    for (size_t start = 0; start < frames; start += block) {
        for (size_t c = 0; c < channels; ++c)
            for (size_t i = 0; i < block; ++i)
                buffers[c][i] = start + i < frames ? samples[(start + i) * channels + c] / 32768.0f : 0.0f;
        const RealTime time = RealTime::frame2RealTime(static_cast<long>(start), static_cast<unsigned>(rate));
        Print(outputs, plugin->process(planes.data(), time));
    }
    Print(outputs, plugin->getRemainingFeatures());
    return 0;
}
