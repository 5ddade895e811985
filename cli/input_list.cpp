/*
 * Turns the arguments into one flat list of inputs, keeping their order. An argument that is no
 * folder becomes one entry as it stands; a folder is walked depth-first into a scratch list of
 * relative paths, which is sorted as a whole before its entries are appended. Problems and counts
 * go straight into the result through the references in Walk, while the files wait for the sort. A
 * folder that cannot be read adds a problem, and the walk goes on.
 */
#include "cli/input_list.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>

#include "platform/platform.h"

namespace fs = std::filesystem;

const char kStandardInputName[] = "(standard input)";

namespace {

// Holds references only, so it must not outlive the call of ExpandInputs that built it.
struct Walk {
    const std::string& root;  // the folder argument, as given
    bool recursive;
    const std::string& skipFolder;
    InputList& list;
};

bool IsSkipped(const Walk& walk, const fs::path& folder) {
    if (walk.skipFolder.empty()) return false;
    std::error_code error;
    // Compares the folders themselves, not their spelling, so a relative and an absolute path to
    // one folder match. An error, as when the folder to skip does not exist yet, counts as no
    // match.
    return fs::equivalent(folder, fs::path(walk.skipFolder), error) && !error;
}

// Joins a folder argument and a path below it as the user would write it.
std::string JoinShown(const std::string& folder, const std::string& below) {
    if (folder.empty()) return below;
    const char last = folder.back();
    if (last == '/' || last == '\\') return folder + below;
    return folder + "/" + below;
}

std::string Reason(const std::error_code& error) { return error.message(); }

// The folder at `prefix` below the folder argument, as the user would write it.
std::string ShownFolder(const Walk& walk, const std::string& prefix) {
    // A prefix that is not empty ends in '/', which is dropped here: "a/b/" below "in" shows as
    // "in/a/b".
    return prefix.empty() ? walk.root : JoinShown(walk.root, prefix.substr(0, prefix.size() - 1));
}

// Collects the paths below `folder` (relative, '/'-separated, starting with `prefix`).
void CollectFolder(Walk& walk, const fs::path& folder, const std::string& prefix, std::vector<std::string>& files) {
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error) {
        walk.list.problems.push_back(ShownFolder(walk, prefix) + ": cannot read the folder: " + Reason(error));
        return;
    }
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        const fs::directory_entry& entry = *it;
        std::string below;
        try {
            below = prefix + entry.path().filename().string();
        } catch (const std::exception&) {
            ++walk.list.otherEntries;  // a name the narrow character set cannot hold (Windows)
            continue;
        }
        std::error_code statusError;
        const fs::file_status own = entry.symlink_status(statusError);
        if (statusError) continue;
        if (fs::is_directory(own)) {
            // Tested before `recursive`, so the skipped folder is not counted among those not
            // entered.
            if (IsSkipped(walk, entry.path())) continue;
            if (walk.recursive) {
                CollectFolder(walk, entry.path(), below + "/", files);
            } else {
                ++walk.list.foldersNotEntered;
            }
            continue;
        }
        const fs::file_status target = fs::is_symlink(own) ? entry.status(statusError) : own;
        if (!statusError && fs::is_regular_file(target)) {
            files.push_back(below);
        } else {
            ++walk.list.otherEntries;  // a device, a FIFO, a socket, a link to a folder or to nothing
        }
    }
    // Files found before the failure stay in `files`, so a folder can give both inputs and a
    // problem.
    if (error)
        walk.list.problems.push_back(ShownFolder(walk, prefix) + ": cannot read the whole folder: " + Reason(error));
}

std::string FileName(const std::string& path) {
    std::string::size_type slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

RunInput FileInput(const std::string& path, const std::string& stdinName) {
    RunInput input;
    input.path = path;
    if (path != "-") {
        input.name = path;
        input.outputStem = FileName(path);
    } else {
        input.name = stdinName.empty() ? kStandardInputName : stdinName;
        input.outputStem = stdinName.empty() ? std::string() : FileName(stdinName);
    }
    return input;
}

InputList ExpandInputs(const std::vector<std::string>& arguments, bool recursive, const std::string& stdinName,
                       const std::string& skipFolder) {
    InputList list;
    for (const std::string& argument : arguments) {
        // "-" is tested first, so it means standard input even where a folder has that name.
        if (argument == "-" || !IsFolder(argument)) {
            list.inputs.push_back(FileInput(argument, stdinName));
            continue;
        }
        Walk walk{argument, recursive, skipFolder, list};
        std::vector<std::string> files;
        CollectFolder(walk, fs::path(argument), std::string(), files);
        // Whole relative paths are compared, so files and subfolders interleave: "a.wav" comes
        // before "a/b.wav", since '.' is 0x2E and '/' is 0x2F.
        std::sort(files.begin(), files.end());  // char_traits<char> compares as unsigned bytes
        for (const std::string& below : files) {
            RunInput input;
            input.path = JoinShown(argument, below);
            input.name = input.path;
            input.outputStem = below;
            input.inFolder = true;
            list.inputs.push_back(input);
        }
    }
    return list;
}
