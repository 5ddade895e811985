// Folder arguments: their files in byte order of the paths below them, the
// output stems that keep two inputs apart, and what is left out and counted.
#include "cli/input_list.h"
#include "cli/output_naming.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// A scratch folder that lives as long as the object. The random number in its name keeps test runs
// apart, and copying is deleted because two owners would remove the same folder.
class Tree {
public:
    Tree() {
        std::random_device random;
        root_ = fs::path(::testing::TempDir()) / ("harkwave-tree-" + std::to_string(random()));
        fs::create_directories(root_);
    }
    ~Tree() {
        std::error_code ignored;
        // The error_code overload does not report failures by throwing, which matters inside a
        // destructor.
        fs::remove_all(root_, ignored);
    }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    // Makes an empty file along with its missing parent folders. A failed ASSERT_NE returns from
    // this helper alone; the calling test carries on with the failure recorded.
    void File(const std::string& below) {
        fs::create_directories((root_ / below).parent_path());
        std::FILE* f = std::fopen((root_ / below).string().c_str(), "wb");
        ASSERT_NE(f, nullptr) << below;
        std::fclose(f);
    }
    void Folder(const std::string& below) { fs::create_directories(root_ / below); }
    // The root is returned as it is for an empty argument, since joining an empty path would
    // append a separator and upset the tests that add their own "/".
    std::string Path(const std::string& below = std::string()) const {
        return below.empty() ? root_.string() : (root_ / below).string();
    }

private:
    fs::path root_;
};

// Keeps the order of the inputs, so comparing the result checks sorting as well as naming.
std::vector<std::string> Stems(const InputList& list) {
    std::vector<std::string> stems;
    for (const RunInput& input : list.inputs) stems.push_back(input.outputStem);
    return stems;
}

TEST(ExpandInputs, AFolderGivesItsFilesInByteOrder) {
    Tree tree;
    // Upper case before lower case, '.' before '/', '_' between them, and
    // bytes above 0x7F last: the order of LC_ALL=C sort.
    for (const char* name : {"b.wav", "C.wav", "a.wav", "a_1.wav", "a.b/c.wav", "Z.flac"}) tree.File(name);
    tree.Folder("empty");
    std::vector<std::string> flatOrder = {"C.wav", "Z.flac", "a.wav", "a_1.wav", "b.wav"};
    // The whole path below the folder is compared, not folder by folder: "a.b/c.wav" precedes
    // "a.wav" because 'b' is less than 'w' at the first difference.
    std::vector<std::string> deepOrder = {"C.wav", "Z.flac", "a.b/c.wav", "a.wav", "a_1.wav", "b.wav"};
#ifndef _WIN32
    // Names that only POSIX file systems keep apart as bytes.
    tree.File("B.wav");
    // The first byte, 0xC3, must compare as unsigned to sort last; as a signed char it would be
    // negative and come first.
    tree.File("\xc3\xa9t\xc3\xa9.wav");
    for (auto* order : {&flatOrder, &deepOrder}) {
        order->insert(order->begin(), "B.wav");
        order->push_back("\xc3\xa9t\xc3\xa9.wav");
    }
#endif

    const InputList flat = ExpandInputs({tree.Path()}, false, "");
    EXPECT_EQ(Stems(flat), flatOrder);
    EXPECT_EQ(flat.foldersNotEntered, 2u);  // a.b and empty
    for (const RunInput& input : flat.inputs) {
        EXPECT_TRUE(input.inFolder);
        // The stem is the path below the folder argument, so joining the two again must give the
        // path that is opened.
        EXPECT_EQ(input.path, tree.Path() + "/" + input.outputStem);
        EXPECT_EQ(input.name, input.path);
    }

    // The trailing slash is deliberate: the path check at the end of this test shows that it is
    // not doubled.
    const InputList deep = ExpandInputs({tree.Path() + "/"}, true, "");
    EXPECT_EQ(Stems(deep), deepOrder);
    // The empty folder is entered too, so it yields no input but is not counted.
    EXPECT_EQ(deep.foldersNotEntered, 0u);
    // Searched for rather than fixed, because the extra "B.wav" moves it: index 2 on Windows, 3
    // elsewhere.
    const size_t nested = static_cast<size_t>(std::find(deepOrder.begin(), deepOrder.end(), "a.b/c.wav") - deepOrder.begin());
    ASSERT_LT(nested, deep.inputs.size());
    EXPECT_EQ(deep.inputs[nested].path, tree.Path() + "/a.b/c.wav");  // no doubled separator
}

TEST(ExpandInputs, FilesStandForThemselvesAndStandardInputTakesItsName) {
    Tree tree;
    tree.File("x/take.wav");
    // The last argument names the data on standard input. Its stem, like that of a plain file
    // argument, keeps just the last path component: "live/radio.wav" becomes "radio.wav".
    const InputList list = ExpandInputs({tree.Path("x/take.wav"), "-", "missing.wav"}, true, "live/radio.wav");
    ASSERT_EQ(list.inputs.size(), 3u);
    EXPECT_EQ(list.inputs[0].outputStem, "take.wav");
    EXPECT_FALSE(list.inputs[0].inFolder);
    EXPECT_EQ(list.inputs[1].path, "-");
    EXPECT_EQ(list.inputs[1].name, "live/radio.wav");
    EXPECT_EQ(list.inputs[1].outputStem, "radio.wav");
    // A missing file is still an input: opening it gives the error.
    EXPECT_EQ(list.inputs[2].path, "missing.wav");
    EXPECT_TRUE(list.problems.empty());

    const InputList unnamed = ExpandInputs({"-"}, false, "");
    EXPECT_EQ(unnamed.inputs[0].name, kStandardInputName);
    // Without a given name there is a display name but no stem to build output names from.
    EXPECT_EQ(unnamed.inputs[0].outputStem, "");
}

#ifndef _WIN32
TEST(ExpandInputs, LinksToFoldersAreNotFollowedAndOtherEntriesCounted) {
    Tree tree;
    tree.File("sub/a.wav");
    tree.File("real.wav");
    fs::create_directory_symlink(tree.Path(), tree.Path("sub/loop"));  // would recurse for ever
    // A link to a regular file does count as an input, under the link's own name rather than its
    // target's.
    fs::create_symlink(tree.Path("real.wav"), tree.Path("link.wav"));
    fs::create_symlink(tree.Path("gone.wav"), tree.Path("dangling.wav"));
    const InputList list = ExpandInputs({tree.Path()}, true, "");
    EXPECT_EQ(Stems(list), (std::vector<std::string>{"link.wav", "real.wav", "sub/a.wav"}));
    EXPECT_EQ(list.otherEntries, 2u);  // the loop and the dangling link
}

TEST(ExpandInputs, AnUnreadableFolderIsAProblemNotASilence) {
    // Permission bits do not keep root out, so the folder would be read and no problem reported.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    Tree tree;
    tree.File("locked/a.wav");
    tree.File("open.wav");
    fs::permissions(tree.Path("locked"), fs::perms::none);
    const InputList list = ExpandInputs({tree.Path()}, true, "");
    // Restored before the checks, since a failed ASSERT leaves the test early and Tree could then
    // not clear the locked folder.
    fs::permissions(tree.Path("locked"), fs::perms::owner_all);
    // The unreadable folder does not end the listing: its readable neighbour is still found.
    EXPECT_EQ(Stems(list), std::vector<std::string>{"open.wav"});
    ASSERT_EQ(list.problems.size(), 1u);
    EXPECT_NE(list.problems[0].find("locked: cannot read the folder: "), std::string::npos) << list.problems[0];
}
#endif

TEST(OutputNames, SameStemsClashAndMirroredFoldersDoNot) {
    Tree tree;
    for (const char* name : {"one/x.wav", "one/sub/x.wav", "two/x.wav", "two/y.wav"}) tree.File(name);
    // The folder that holds both: its subfolders keep the names apart.
    const InputList parent = ExpandInputs({tree.Path()}, true, "");
    // An empty second argument means that every input counts.
    EXPECT_TRUE(FindStemClashes(parent.inputs, {}).empty());
    // Index 1 is "one/x.wav", because "one/sub/x.wav" sorts before it.
    EXPECT_EQ(OutputPath("out", parent.inputs[1].outputStem, OutputKind::kLabels), "out/one/x.wav.labels.txt");

    // Two folder arguments with same-named files, and the same name as a file argument.
    const InputList two = ExpandInputs({tree.Path("one"), tree.Path("two"), tree.Path("two/x.wav")}, true, "");
    ASSERT_EQ(Stems(two), (std::vector<std::string>{"sub/x.wav", "x.wav", "x.wav", "y.wav", "x.wav"}));
    const std::vector<StemClash> clashes = FindStemClashes(two.inputs, {});
    // "x.wav" stands at indexes 1, 2 and 4. That gives two clashes, not the three possible pairs.
    ASSERT_EQ(clashes.size(), 2u);
    for (const StemClash& clash : clashes) {
        EXPECT_EQ(two.inputs[clash.first].outputStem, "x.wav");
        EXPECT_EQ(two.inputs[clash.second].outputStem, "x.wav");
        EXPECT_NE(clash.first, clash.second);
    }
    // Inputs that do not count (no audio in them) clash with nothing.
    std::vector<bool> counts(two.inputs.size(), true);
    // This leaves index 2 as the one counted "x.wav"; "sub/x.wav" is a different stem.
    counts[1] = counts[4] = false;
    EXPECT_TRUE(FindStemClashes(two.inputs, counts).empty());
}

TEST(OutputNames, CaseApartOnlyWhereNamesKeepIt) {
    // No files are needed, as the stems alone decide a clash.
    std::vector<RunInput> inputs(2);
    inputs[0].outputStem = "Take.WAV";
    inputs[1].outputStem = "take.wav";
#ifdef _WIN32
    // One file on Windows' file systems.
    EXPECT_EQ(FindStemClashes(inputs, {}).size(), 1u);
#else
    EXPECT_TRUE(FindStemClashes(inputs, {}).empty());
#endif
}

TEST(OutputNames, FoldersAreMadeBelowTheOutputFolder) {
    Tree tree;
    std::string error;
    ASSERT_TRUE(MakeOutputFolders(tree.Path("out"), "a/b/x.wav", error)) << error;
    EXPECT_TRUE(fs::is_directory(tree.Path("out/a/b")));
    // A regular file where the output folder should be makes creation fail even for root, which a
    // permission change would not.
    tree.File("blocker");
    EXPECT_FALSE(MakeOutputFolders(tree.Path("blocker"), "a/x.wav", error));
    EXPECT_NE(error.find("cannot make the folder"), std::string::npos) << error;
}

}  // namespace
