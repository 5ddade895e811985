#include "input/pcm_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "input/compressed_payload.h"
#include "platform/platform.h"

namespace {

// A header this long is no WAV header; past it a pipe is not probed again.
constexpr size_t kMaxProbedBytes = 1 << 24;

const std::string kAcceptedText = std::string("harkwave reads ") + kAcceptedFormats + ", or headerless PCM with --raw";

}  // namespace

PcmInput::~PcmInput() {
    decoder_.reset();
    wav_.reset();
    recorder_.reset();
    source_.reset();
    if (ownsFile_ && file_) std::fclose(file_);
}

bool PcmInput::Open(const std::string& name, const PcmInputOptions& options, std::string& error) {
    if (name == "-") {
        file_ = stdin;
        SetBinaryMode(stdin);
        WidenPipeBuffer(stdin);
        // A whole file given as standard input (`< file`) is read as one opened by name.
        uint64_t size = 0, position = 0;
        wholeFile_ = FileSize(stdin, &size) && FilePosition(stdin, &position) && position == 0;
    } else {
        file_ = std::fopen(name.c_str(), "rb");
        if (!file_) {
            openErrno_ = errno;
            error = std::string("cannot open: ") + std::strerror(openErrno_);
            return false;
        }
        ownsFile_ = true;
        wholeFile_ = true;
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
        if (source_->Size(&size)) expectedBytes_ = size;
        return true;
    }
    recorder_ = std::make_unique<RecordingByteSource>(*source_, kMaxProbedBytes);
    wav_ = std::make_unique<WavReader>(*recorder_);
    WavStatus status = wav_->ReadHeader();
    // The first data bytes, still recorded: a compressed stream under a PCM
    // tag goes to the decoder with them.
    const char* payload = nullptr;
    if (status == WavStatus::kOk && EngineAccepts(wav_->Format()) && !wav_->IsBigEndian()) {
        head_.resize(kPayloadProbeBytes);
        head_.resize(wav_->ReadData(head_.data(), head_.size()));
        payload = CompressedPayload(reinterpret_cast<const unsigned char*>(head_.data()), head_.size());
    }
    std::string consumed = recorder_->TakeRecording();
    if (status == WavStatus::kReadError) {
        error = std::string("cannot read: ") + std::strerror(errno);
        return false;
    }
    const bool wav = status == WavStatus::kOk;
    if (wav && options.stream > 0) {
        error = "cannot analyse: there is no audio stream " + std::to_string(options.stream) +
                " (a WAV file holds one, stream 0)";
        return false;
    }
    if (wav && wav_->IsBigEndian() && !EngineAccepts(wav_->Format())) {
        // The libraries would read its samples as little-endian: noise.
        error = "cannot analyse: a big-endian (RIFX) WAV file of " + DescribeFormat(wav_->Format()) +
                "; harkwave reads a RIFX file only when it is " + kAcceptedFormats +
                "; convert it to a little-endian WAV first";
        return false;
    }
    if (wav && EngineAccepts(wav_->Format()) && !payload) {
        const WavFormat& f = wav_->Format();
        description_.container = wav_->IsRf64() ? "RF64" : wav_->IsBigEndian() ? "RIFX" : "WAV";
        description_.codec = wav_->IsBigEndian() ? "pcm_s16be" : "pcm_s16le";
        description_.sampleRate = f.sampleRate;
        description_.channels = f.channels;
        description_.sampleFormat = "16-bit";
        description_.analysed.sampleRate = static_cast<int32_t>(f.sampleRate);
        description_.analysed.channels = f.channels;
        if (wav_->DataSizeKnown()) expectedBytes_ = wav_->DeclaredDataSize();
        return true;
    }
    if (!wav && status != WavStatus::kNotWav) {
        // A WAV file, but a damaged one: what is wrong is ours to say.
        error = std::string("cannot analyse: ") + DescribeWavStatus(status);
        if (status == WavStatus::kInconsistentFormat) error += ": " + wav_->FormatProblem();
        else if (status == WavStatus::kFormatAfterData) error += "; give it as a file name instead";
        else if (status != WavStatus::kOpenDataBeforeFormat)
            error += "; " + kAcceptedText + "; convert it with: " + ConversionCommand(name, 0, 0);
        return false;
    }
    uint64_t size = 0;
    if (status == WavStatus::kNotWav && ((source_->Size(&size) && size == 0) || (!source_->CanSeek() && consumed.empty()))) {
        holdsNoAudio_ = true;
        error = name == "-" ? "cannot analyse: nothing came on standard input" : "cannot analyse: an empty file";
        return false;
    }
    // Not for our reader: refused, or handed to the decoder.
    std::string what = wav ? DescribeFormat(wav_->Format()) + (wav_->IsRf64() ? " (RF64)" : "")
                           : std::string(DescribeWavStatus(status));
    if (payload) what = "a WAV file whose 16-bit PCM data holds " + std::string(payload);
    const int64_t channels = wav ? wav_->Format().channels : 0;  // 0: unknown
    const int64_t rate = wav ? wav_->Format().sampleRate : 0;
    const std::string refusal =
        "cannot analyse: " + what + "; " + kAcceptedText + "; convert it with: " + ConversionCommand(name, channels, rate);
    if (!DecodingAvailable()) {
        holdsNoAudio_ = !wav;  // as far as this build can tell
        std::string missing;
        OpenAudioDecoder(*source_, std::string(), name, DecodeOptions(), missing);
        error = refusal + "; or: " + missing;
        return false;
    }
    if (wav && !options.convert) {
        error = refusal + " (or leave out --no-convert)";
        return false;
    }
    if (recorder_->Overflowed()) {
        error = "cannot analyse: " + what + ", and its header is too long to be read again from a stream";
        return false;
    }
    const bool rf64 = wav && wav_->IsRf64();
    wav_.reset();
    head_.clear();
    if (!OpenDecoded(name, options, std::move(consumed), error)) return false;
    if (rf64) description_.container = "RF64";  // the libraries name it after WAV
    return true;
}

bool PcmInput::OpenDecoded(const std::string& name, const PcmInputOptions& options, std::string consumed,
                           std::string& error) {
    DecodeOptions decode;
    decode.stream = options.stream;
    decode.convert = options.convert;
    decode.threads = options.decodeThreads;
    bool noAudio = false;
    decoder_ = OpenAudioDecoder(*source_, std::move(consumed), name == "-" ? std::string("pipe:") : name, decode, error,
                                &noAudio);
    if (!decoder_) {
        // No container found in it, or one without sound (a picture): no audio.
        holdsNoAudio_ = noAudio && !source_->Failed();
        if (source_->Failed()) error = std::string("cannot read: ") + std::strerror(errno);
        else error = "cannot analyse: " + error;
        return false;
    }
    description_ = decoder_->Description();
    expectedBytes_ = decoder_->ExpectedBytes();
    return true;
}

std::string PcmInput::HeaderWarning() const { return wav_ ? wav_->HeaderWarning() : std::string(); }

size_t PcmInput::Read(void* buffer, size_t n) {
    if (decoder_) return decoder_->Read(buffer, n);
    if (headRead_ < head_.size() && n > 0) {
        const size_t take = std::min(n, head_.size() - headRead_);
        std::memcpy(buffer, head_.data() + headRead_, take);
        headRead_ += take;
        return take;
    }
    if (wav_) return wav_->ReadData(buffer, n);
    const size_t got = source_->Read(buffer, n);
    rawBytes_ += got;
    return got;
}

bool PcmInput::DataStart(uint64_t& start) const {
    // A whole file, its PCM taken as stored: our reader's data, or raw bytes from the start.
    // RIFX's samples are swapped on the way: not as stored.
    if (!wholeFile_ || decoder_ || !source_ || !source_->CanSeek() || (wav_ && wav_->IsBigEndian())) return false;
    // The first data bytes, read to look at them, are still to be handed out.
    start = wav_ ? wav_->DataPosition() - HeadLeft() : 0;
    return true;
}

bool PcmInput::ReadsAtAnyOffset(uint64_t& bytes) const {
    uint64_t start = 0, size = 0;
    if (!DataStart(start) || !source_->Size(&size) || start > size) return false;
    bytes = size - start;
    if (wav_ && wav_->DataSizeKnown())
        bytes = std::min(bytes, wav_->DeclaredDataSize() - (wav_->DataBytesRead() - HeadLeft()));
    size_t none = 0;
    return ReadFileAt(file_, start, nullptr, 0, none);  // false where the system reads files only in order
}

size_t PcmInput::ReadAt(uint64_t offset, void* buffer, size_t n) {
    uint64_t start = 0;
    size_t got = 0;
    if (!DataStart(start) || !ReadFileAt(file_, start + offset, buffer, n, got)) readAtFailed_ = true;
    return got;
}

// A worker's own decoding of the file.
class PcmInput::RangeReader final : public PcmRangeReader {
public:
    RangeReader(std::unique_ptr<DecodedRange> range, PcmInput& input) : range_(std::move(range)), input_(input) {}
    size_t ReadAt(uint64_t offset, void* buffer, size_t n) override {
        const size_t got = range_->ReadAt(offset, buffer, n);
        if (got < n && !range_->Failed()) input_.NoteRangeEnd(range_->StopReason());
        return got;
    }
    bool Failed() const override { return range_->Failed(); }
    void Abandon() override { range_->Abandon(); }

private:
    std::unique_ptr<DecodedRange> range_;
    PcmInput& input_;
};

bool PcmInput::DecodesInRanges() const { return wholeFile_ && decoder_ && decoder_->OpenRange() != nullptr; }

std::unique_ptr<PcmRangeReader> PcmInput::OpenRangeReader() {
    std::unique_ptr<DecodedRange> range = wholeFile_ && decoder_ ? decoder_->OpenRange() : nullptr;
    if (!range) return nullptr;
    return std::make_unique<RangeReader>(std::move(range), *this);
}

void PcmInput::NoteRangeEnd(const std::string& reason) {
    if (reason.empty()) return;  // readers that went past the end know nothing of it
    std::lock_guard<std::mutex> lock(rangeEndMutex_);
    rangeEndWarning_ = reason;
}

bool PcmInput::ReadFailed() const { return (source_ && source_->Failed()) || readAtFailed_; }

std::string PcmInput::EndWarning() const {
    if (decoder_) {
        // Read to its end by the decoder itself, or by a worker's own decoding.
        std::string reason = decoder_->StopReason();
        std::lock_guard<std::mutex> lock(rangeEndMutex_);
        return reason.empty() ? rangeEndWarning_ : reason;
    }
    const uint64_t frameBytes = 2 * static_cast<uint64_t>(std::max(1, description_.analysed.channels));
    if (!wav_ && rawBytes_ % frameBytes != 0) {
        // Headerless bytes that are no whole number of frames were likely
        // given the wrong --channels (or are not 16-bit samples at all).
        const uint64_t left = rawBytes_ % frameBytes;
        return "the raw input's " + std::to_string(rawBytes_) + " bytes are not a whole number of " +
               std::to_string(frameBytes) + "-byte frames (16-bit, " + ChannelWords(description_.analysed.channels) +
               "); check --channels; the last " + std::to_string(left) + (left == 1 ? " byte was" : " bytes were") +
               " not analysed";
    }
    if (!wav_ || !wav_->DataEndedEarly()) return std::string();
    return "the data chunk announces " + std::to_string(wav_->DeclaredDataSize()) + " bytes but the input ended after " +
           std::to_string(wav_->DataBytesRead()) + "; analysed what was there";
}
