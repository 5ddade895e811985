/*
 * Loads a list of paths whole into memory, from a named file or standard input, then cuts it into
 * entries, so `paths` is replaced only once the entire read has succeeded.
 */
#include "cli/list_file.h"

#include <cerrno>
#include <cstring>
#include <memory>

std::vector<std::string> SplitPathList(const std::string& bytes, bool nulSeparated) {
    const char separator = nulSeparated ? '\0' : '\n';
    std::vector<std::string> paths;
    std::string::size_type start = 0;
    while (start < bytes.size()) {
        std::string::size_type end = bytes.find(separator, start);
        if (end == std::string::npos) end = bytes.size();
        std::string entry = bytes.substr(start, end - start);
        if (!nulSeparated && !entry.empty() && entry.back() == '\r') entry.pop_back();
        if (!entry.empty()) paths.push_back(std::move(entry));
        // Steps over the separator. A last entry without one has `end` at bytes.size(), so `start`
        // passes the end and the loop stops: "a\n\nb" is cut at starts 0, 2 and 3 and gives "a"
        // and "b".
        start = end + 1;
    }
    return paths;
}

bool ReadPathList(const std::string& path, bool nulSeparated, std::vector<std::string>& paths, std::string& error) {
    const bool standardInput = path == "-";
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    // Owns only a file opened here; standard input never enters it and so stays open.
    std::unique_ptr<std::FILE, Closer> opened;
    std::FILE* f = stdin;
    if (!standardInput) {
        opened.reset(std::fopen(path.c_str(), "rb"));
        if (!opened) {
            error = "--files-from " + path + ": " + std::strerror(errno);
            return false;
        }
        f = opened.get();
    }
    std::string bytes;
    char block[1 << 16];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, f)) > 0) bytes.append(block, got);
    // fread returns 0 at the end of the list and on an error alike; only ferror tells them apart.
    if (std::ferror(f)) {
        error = "--files-from " + std::string(standardInput ? "(standard input)" : path) + ": cannot read the list";
        return false;
    }
    paths = SplitPathList(bytes, nulSeparated);
    return true;
}
