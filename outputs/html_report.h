// One self-contained page per input: the timeline of classes with the
// confidence, an audio player kept in step with it, one second's values on
// pointing, the runs (each playable) and the totals per class. Everything the
// page needs is inside it; it fetches nothing but the audio it names.
#ifndef HARKWAVE_OUTPUTS_HTML_REPORT_H
#define HARKWAVE_OUTPUTS_HTML_REPORT_H

#include <string>
#include <vector>

#include "outputs/input_result.h"

struct HtmlReportOptions {
    std::vector<std::string> classNames = {"1", "2", "3"};
    std::string formatText;   // the input's format and conversion, for the page's header
    std::string audioSource;  // a URL relative to the page, or a data: URL; empty: no player
    std::string audioNote;    // why there is no player, or why a linked page carries no copy
    std::string version;
};

std::string FormatHtmlReport(const InputResult& input, const HtmlReportOptions& options);

// The URL of `targetPath` as seen from a page at `pagePath`: relative when
// both are on one file system tree, every path segment percent-encoded.
std::string RelativeFileUrl(const std::string& pagePath, const std::string& targetPath);

// Whether browsers play a file of this container and codec
// (InputDescription's) as it is: WAV only with PCM samples.
bool BrowserPlays(const std::string& container, const std::string& codec);

#endif
