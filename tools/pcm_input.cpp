/*
 * Opens a file or standard input and hands out its 16-bit PCM data. Open settles which way the
 * later calls go: with a header, wav_ exists and reads through source_; with raw input, wav_ stays
 * null and Read takes bytes straight from source_. A format the engine does not accept is refused
 * with a command that converts it. Open has to succeed before Read is called.
 */
#include "pcm_input.h"

#include <cerrno>
#include <cstring>

#include "platform.h"

// Taken down in reverse order of use, since wav_ reads from source_ and source_ from file_.
// Standard input is not closed, because only fopen sets ownsFile_.
PcmInput::~PcmInput() {
    wav_.reset();
    source_.reset();
    if (ownsFile_ && file_) std::fclose(file_);
}

bool PcmInput::Open(const std::string& name, const PcmInputOptions& options, std::string& error) {
    if (name == "-") {
        file_ = stdin;
        SetBinaryMode(stdin);
    } else {
        file_ = std::fopen(name.c_str(), "rb");
        if (!file_) {
            error = std::string("cannot open: ") + std::strerror(errno);
            return false;
        }
        ownsFile_ = true;
    }
    source_ = std::make_unique<FileByteSource>(file_);
    if (options.raw) {
        description_.container = "raw";
        description_.codec = "pcm_s16le";
        description_.sampleRate = options.rawFormat.sampleRate;
        description_.channels = options.rawFormat.channels;
        description_.sampleFormat = "16-bit";
        description_.analysed = options.rawFormat;
        uint64_t size = 0;
        // Without a known size, as with a pipe, expectedBytes_ keeps its initial value.
        if (source_->Size(&size)) expectedBytes_ = size;
        return true;
    }
    wav_ = std::make_unique<WavReader>(*source_);
    WavStatus status = wav_->ReadHeader();
    const std::string accepted = std::string("harkwave reads ") + kAcceptedFormats + ", or headerless PCM with --raw";
    if (status != WavStatus::kOk) {
        if (status == WavStatus::kReadError) {
            error = std::string("cannot read: ") + std::strerror(errno);
            return false;
        }
        if (status == WavStatus::kFormatAfterData) {
            error = std::string("cannot analyse: ") + DescribeWavStatus(status) + "; give it as a file name instead";
            return false;
        }
        // The header gave no usable format, so the suggested command gets 2 channels and rate 0
        // instead of values from the file.
        error = std::string("cannot analyse: ") + DescribeWavStatus(status) + "; " + accepted +
                "; convert it with: " + ConversionCommand(name, 2, 0);
        return false;
    }
    const WavFormat& f = wav_->Format();
    if (!EngineAccepts(f)) {
        error = "cannot analyse: " + DescribeFormat(f) + (wav_->IsRf64() ? " (RF64)" : "") + "; " + accepted +
                "; convert it with: " + ConversionCommand(name, f.channels, f.sampleRate);
        return false;
    }
    description_.container = wav_->IsRf64() ? "RF64" : "WAV";
    description_.codec = "pcm_s16le";
    description_.sampleRate = f.sampleRate;
    description_.channels = f.channels;
    description_.sampleFormat = "16-bit";
    description_.analysed.sampleRate = static_cast<int32_t>(f.sampleRate);
    description_.analysed.channels = f.channels;
    if (wav_->DataSizeKnown()) expectedBytes_ = wav_->DeclaredDataSize();
    return true;
}

std::string PcmInput::HeaderWarning() const { return wav_ ? wav_->HeaderWarning() : std::string(); }

size_t PcmInput::Read(void* buffer, size_t n) { return wav_ ? wav_->ReadData(buffer, n) : source_->Read(buffer, n); }

// source_ is null until a file is open, and a failed Open may leave it so.
bool PcmInput::ReadFailed() const { return source_ && source_->Failed(); }

std::string PcmInput::EndWarning() const {
    if (!wav_ || !wav_->DataEndedEarly()) return std::string();
    return "the data chunk announces " + std::to_string(wav_->DeclaredDataSize()) + " bytes but the input ended after " +
           std::to_string(wav_->DataBytesRead()) + "; analysed what was there";
}
