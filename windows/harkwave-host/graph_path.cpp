/*
 * Walks a filter graph against the flow of data, from one input pin towards the source, and puts
 * into words what was converted on the way. UpstreamPath records each connection's media type and
 * the filter feeding it, then continues from that filter's connected input. DescribeConversion
 * compares the first link's format with the file's own and names the filters between.
 */
#include "windows/harkwave-host/graph_path.h"

#include <wrl/client.h>

#include "windows/harkwave-host/audio_format_text.h"

using Microsoft::WRL::ComPtr;

namespace {

// A media type's own allocations, freed as the platform's DeleteMediaType does.
struct OwnedMediaType {
    AM_MEDIA_TYPE type = {};
    ~OwnedMediaType() {
        if (type.cbFormat) CoTaskMemFree(type.pbFormat);
        if (type.pUnk) type.pUnk->Release();
    }
};

std::wstring FilterName(IBaseFilter* filter) {
    FILTER_INFO info = {};
    if (FAILED(filter->QueryFilterInfo(&info))) return L"?";
    // QueryFilterInfo hands out the graph with a reference added; without this release the graph
    // would be leaked.
    if (info.pGraph) info.pGraph->Release();
    return info.achName;
}

// The filter's connected input pin, if it has one.
ComPtr<IPin> ConnectedInput(IBaseFilter* filter) {
    ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(&pins))) return nullptr;
    ComPtr<IPin> pin;
    while (pins->Next(1, pin.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
        PIN_DIRECTION direction;
        ComPtr<IPin> peer;
        if (SUCCEEDED(pin->QueryDirection(&direction)) && direction == PINDIR_INPUT &&
            SUCCEEDED(pin->ConnectedTo(&peer)))
            return pin;
    }
    return nullptr;
}

std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

}  // namespace

std::vector<GraphLink> UpstreamPath(IPin* input) {
    std::vector<GraphLink> path;
    ComPtr<IPin> pin = input;
    // A graph is finite, but a malformed one could loop: no path is this long.
    while (pin && path.size() < 32) {
        ComPtr<IPin> upstream;
        if (FAILED(pin->ConnectedTo(&upstream))) break;
        GraphLink link;
        OwnedMediaType type;
        if (SUCCEEDED(pin->ConnectionMediaType(&type.type))) {
            link.audio = IsAudioType(type.type);
            link.pcm16 = IsPcm16(type.type);
            link.format = link.audio ? DescribeAudioType(type.type) : "a byte stream";
        }
        PIN_INFO info = {};
        if (FAILED(upstream->QueryPinInfo(&info)) || !info.pFilter) break;
        ComPtr<IBaseFilter> filter;
        // QueryPinInfo has already added a reference for the filter, so Attach takes it over
        // without adding another.
        filter.Attach(info.pFilter);
        link.upstreamFilter = FilterName(filter.Get());
        path.push_back(link);
        // A filter without a connected input, such as the source, gives null here and ends the
        // walk.
        pin = ConnectedInput(filter.Get());
    }
    return path;
}

std::string DescribeConversion(const std::string& original, const std::vector<GraphLink>& path) {
    if (path.empty() || original == path.front().format) return "";
    // Names are joined in the order the data passed the filters: with three links i takes 1, then
    // 0, and path[2] is left out.
    std::string through;
    // The last link's upstream filter is the source, which reads bytes only.
    for (size_t i = path.size() - 1; i-- > 0;) {
        if (!through.empty()) through += ", ";
        through += "\"" + Narrow(path[i].upstreamFilter) + "\"";
    }
    return "the graph converted " + original + " to " + path.front().format + " (through " + through + ")";
}
