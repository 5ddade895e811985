// The refusals a run makes before it analyses anything: no output may land
// on an input of the run, on an existing audio file (a file that starts like
// an audio container) or on another output of the run. Paths are compared as
// the files they name: the same device and inode when the file exists, else
// the real path of the folder plus the name.
#ifndef HARKWAVE_OUTPUTS_OUTPUT_GUARD_H
#define HARKWAVE_OUTPUTS_OUTPUT_GUARD_H

#include <string>
#include <vector>

struct PlannedOutput {
    std::string path;  // "-" is standard output
    std::string what;  // for the message: "--save", "the plot", ...
};

// True when the first bytes are those of an audio or video container (WAV,
// RF64, W64, AIFF, FLAC, Ogg, MP3, AAC, Matroska/WebM, MP4/M4A, CAF, ASF, AU,
// WavPack, APE, AMR, DSF).
bool StartsLikeAudio(const unsigned char* bytes, size_t size);
// True when the file at `path` is a regular file that starts like audio.
bool IsExistingAudioFile(const std::string& path);

// False, with a one-line error naming the output and the reason, when an
// output would replace an input, an existing audio file or another output
// (two on standard output included). `inputs` may hold "-" (standard input).
bool CheckPlannedOutputs(const std::vector<std::string>& inputs, const std::vector<PlannedOutput>& outputs,
                         std::string& error);

#endif
