// The way the audio took through the graph to one input pin: each filter
// upstream of it and the media type on each connection, and in words what the
// graph converted on the way (A-law, float, MP3 ... decoded to 16-bit PCM).
#ifndef HARKWAVE_WINDOWS_HARKWAVE_HOST_GRAPH_PATH_H
#define HARKWAVE_WINDOWS_HARKWAVE_HOST_GRAPH_PATH_H

#include <windows.h>
#include <strmif.h>

#include <string>
#include <vector>

struct GraphLink {
    std::wstring upstreamFilter;  // the filter whose output pin feeds this connection
    std::string format;           // DescribeAudioType of the connection
    bool audio = false;
    bool pcm16 = false;
};

// From the connection into `input` (first) up to the source's (last).
std::vector<GraphLink> UpstreamPath(IPin* input);

// "" when `original` (the file's own audio in DescribeEncoding's words) is
// what reached the pin; otherwise e.g. `the graph converted 32-bit float,
// 44100 Hz, 2 channels to 16-bit PCM, 44100 Hz, 2 channels (through "Wave
// Parser", "ACM Wrapper")`: every filter between the source and the pin.
std::string DescribeConversion(const std::string& original, const std::vector<GraphLink>& path);

#endif
