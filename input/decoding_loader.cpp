// The host's side of the seam: decoding and conversion through the module,
// which is opened the first time an input needs it.
#include <atomic>
#include <cstdlib>
#include <new>
#include <utility>
#include <vector>

#include "input/decoding_module.h"
#include "platform/loaded_module.h"

namespace {

constexpr char kModuleFile[] = "harkwave-ffmpeg.so";

// Where the module may be: named by HARKWAVE_DECODING_MODULE; beside the
// binary holding this code (the Python package), or where an installed
// program or library finds it from its own folder (a moved prefix); the
// prefix this build installs to; this build tree.
std::vector<std::string> ModuleCandidates() {
    if (const char* named = std::getenv("HARKWAVE_DECODING_MODULE")) return {named};
    std::vector<std::string> candidates;
    const std::string own = CodeDirectory();
    if (!own.empty()) {
        candidates.push_back(own + "/" + kModuleFile);
        candidates.push_back(own + "/" HARKWAVE_MODULE_FROM_BINDIR "/" + kModuleFile);
        candidates.push_back(own + "/harkwave/" + kModuleFile);
    }
    candidates.push_back(HARKWAVE_INSTALLED_MODULE);
    candidates.push_back(HARKWAVE_BUILT_MODULE);
    return candidates;
}

// KeepLibraryMessages was called: the program wants the libraries' messages.
std::atomic<bool> keepMessages{false};
std::atomic<const DecodingModule*> loadedModule{nullptr};

struct Loaded {
    const DecodingModule* module = nullptr;
    std::string reason;
};

Loaded Load() {
    Loaded loaded;
    for (const std::string& path : ModuleCandidates()) {
        if (!FileExists(path)) continue;
        std::string error;
        auto entry = reinterpret_cast<DecodingEntry>(ModuleSymbol(path, HARKWAVE_DECODING_ENTRY, error));
        if (entry && (loaded.module = entry()) != nullptr) return loaded;
        loaded.reason = "its decoding module could not be opened: " + error;
        return loaded;
    }
    loaded.reason = std::string("its decoding module (") + kModuleFile + ") was not found; reinstall harkwave";
    return loaded;
}

}  // namespace

const DecodingModule* LoadedDecodingModule(std::string& reason) {
    static const Loaded loaded = [] {  // once, from any thread
        Loaded opened = Load();
        if (opened.module && keepMessages) opened.module->keepLibraryMessages();
        loadedModule = opened.module;
        return opened;
    }();
    if (!loaded.module) reason = loaded.reason;
    return loaded.module;
}

bool DecodingAvailable() { return true; }

void KeepLibraryMessages() {
    // Taken over when the module opens, if it ever does.
    keepMessages = true;
    if (const DecodingModule* module = loadedModule.load()) module->keepLibraryMessages();
}

std::unique_ptr<AudioDecoder> OpenAudioDecoder(ByteSource& source, std::string consumed, const std::string& name,
                                               const DecodeOptions& options, std::string& error, bool* noAudio) {
    if (noAudio) *noAudio = false;
    const DecodingModule* module = LoadedDecodingModule(error);
    if (!module) return nullptr;
    return module->openAudioDecoder(source, std::move(consumed), name, options, error, noAudio);
}

// The module's converter, held here.
struct PcmConverter::Resampling {
    const DecodingModule* module = nullptr;
    void* converter = nullptr;
    Resampling() = default;
    Resampling(const Resampling&) = delete;
    Resampling& operator=(const Resampling&) = delete;
    ~Resampling() {
        if (converter) module->deleteConverter(converter);
    }
};

PcmConverter::PcmConverter() = default;
PcmConverter::~PcmConverter() = default;

bool PcmConverter::Open(int64_t sampleRate, int64_t channels, SampleLayout layout, std::string& error) {
    resampling_.reset();
    const DecodingModule* module = LoadedDecodingModule(error);
    if (!module) return false;
    auto resampling = std::unique_ptr<Resampling>(new (std::nothrow) Resampling());
    if (!resampling || !(resampling->converter = module->newConverter())) {
        error = "out of memory";
        return false;
    }
    resampling->module = module;
    if (!module->openConverter(resampling->converter, sampleRate, channels, layout, error, target_)) return false;
    resampling_ = std::move(resampling);
    return true;
}

bool PcmConverter::Convert(const void* const* planes, size_t frames, std::vector<int16_t>& out) {
    return resampling_ && resampling_->module->convert(resampling_->converter, planes, frames, out);
}

bool PcmConverter::Flush(std::vector<int16_t>& out) {
    return resampling_ && resampling_->module->flush(resampling_->converter, out);
}

bool PcmConverter::Reset() { return resampling_ && resampling_->module->reset(resampling_->converter); }
