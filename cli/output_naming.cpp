/*
 * Builds output paths from a folder and a stem, finds inputs whose stems collide and creates the
 * folders a stem needs. Both path functions share one join, so folder and file names agree.
 */
#include "cli/output_naming.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/platform.h"

std::string OutputFolderPath(const std::string& outputDir, const std::string& stem) {
    std::string path = outputDir;
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    return path + stem;
}

std::string OutputPath(const std::string& outputDir, const std::string& stem, OutputKind kind) {
    return OutputFolderPath(outputDir, stem) + OutputKindExtension(kind);
}

// An index past the end of `counts` counts as true, so an empty vector includes every input.
std::vector<StemClash> FindStemClashes(const std::vector<RunInput>& inputs, const std::vector<bool>& counts) {
    std::vector<std::pair<std::string, size_t>> stems;
    for (size_t i = 0; i < inputs.size(); ++i)
        if (i >= counts.size() || counts[i]) stems.emplace_back(ComparableName(inputs[i].outputStem), i);
    std::sort(stems.begin(), stems.end());
    std::vector<StemClash> clashes;
    for (size_t i = 1; i < stems.size(); ++i) {
        // For one name at inputs 0, 2 and 5 this yields (0, 2) and (0, 5); the sort puts equal
        // names side by side, lowest index first.
        if (stems[i].first != stems[i - 1].first) continue;
        // Each input of a group against the group's first.
        size_t first = i - 1;
        while (first > 0 && stems[first - 1].first == stems[i].first) --first;
        clashes.push_back({stems[first].second, stems[i].second});
    }
    return clashes;
}

bool MakeOutputFolders(const std::string& outputDir, const std::string& stem, std::string& error) {
    namespace fs = std::filesystem;
    fs::path folder = fs::path(outputDir);
    std::string::size_type slash = stem.find_last_of('/');
    if (slash != std::string::npos) folder /= fs::path(stem.substr(0, slash));
    std::error_code code;
    fs::create_directories(folder, code);
    // Asks again because a plain file at that path must fail too, even if the creation reported no
    // error.
    if (!code && !fs::is_directory(folder, code) && !code) code = std::make_error_code(std::errc::not_a_directory);
    if (code) {
        error = "cannot make the folder " + folder.string() + ": " + code.message();
        return false;
    }
    return true;
}
