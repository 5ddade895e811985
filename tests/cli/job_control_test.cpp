// The pieces of job control on their own: the list of --files-from, the
// cut of --shard, and what --skip-existing counts as done.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cli/finished_outputs.h"
#include "cli/list_file.h"
#include "cli/shard.h"

namespace fs = std::filesystem;

namespace {

TEST(SplitPathList, LinesOrNulSeparatedEntriesWithEmptyOnesLeftOut) {
    const struct {
        std::string bytes;
        bool nul;
        std::vector<std::string> paths;
    } cases[] = {
        {"a.wav\nb c.wav\n", false, {"a.wav", "b c.wav"}},
        {"a.wav\n\n\nb.wav", false, {"a.wav", "b.wav"}},                // no last line end; empty lines
        {"a.wav\r\nb.wav\r\n", false, {"a.wav", "b.wav"}},             // written on Windows
        {"  lead.wav\n", false, {"  lead.wav"}},                        // spaces are part of names
        {std::string("x\ny.wav\0z.wav\0\0", 15), true, {"x\ny.wav", "z.wav"}},  // find -print0
        {std::string("a\r\0", 3), true, {"a\r"}},                       // NUL form: bytes as they are
        {"", false, {}},
        {"\n\n", false, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitPathList(c.bytes, c.nul), c.paths) << c.bytes;
}

TEST(ReadPathList, AListThatCannotBeReadIsAnErrorNamingIt) {
    std::vector<std::string> paths;
    std::string error;
    EXPECT_FALSE(ReadPathList("/no/such/list.txt", false, paths, error));
    EXPECT_NE(error.find("--files-from /no/such/list.txt"), std::string::npos) << error;
}

TEST(ParseShard, TakesKOfNAndRefusesTheRest) {
    Shard shard;
    std::string error;
    ASSERT_TRUE(ParseShard("0/1", shard, error));
    EXPECT_EQ(shard.index, 0u);
    EXPECT_EQ(shard.count, 1u);
    ASSERT_TRUE(ParseShard("3/4", shard, error));
    EXPECT_EQ(shard.index, 3u);
    EXPECT_EQ(shard.count, 4u);
    for (const char* bad : {"", "4/4", "1/0", "0/0", "-1/4", "1/-4", "1", "1/", "/4", "a/4", "1/4x", " 1/4",
                            "1//4", "1.0/4", "99999999999999999999/4"}) {
        EXPECT_FALSE(ParseShard(bad, shard, error)) << bad;
        EXPECT_NE(error.find("--shard"), std::string::npos);
    }
}

TEST(TakeShard, TheShardsOfAListTakeEveryEntryExactlyOnceInOrder) {
    for (size_t size : {0, 1, 5, 17}) {
        std::vector<int> all(size);
        for (size_t i = 0; i < size; ++i) all[i] = static_cast<int>(i);
        for (uint64_t count : {1, 2, 3, 4, 20}) {
            std::multiset<int> seen;
            for (uint64_t index = 0; index < count; ++index) {
                const std::vector<int> part = TakeShard(all, Shard{index, count});
                for (size_t i = 1; i < part.size(); ++i) EXPECT_LT(part[i - 1], part[i]);
                // Parts differ by one entry at most.
                EXPECT_LE(part.size(), size / count + 1);
                EXPECT_GE(part.size(), size / count);
                seen.insert(part.begin(), part.end());
            }
            EXPECT_EQ(std::vector<int>(seen.begin(), seen.end()), all) << size << " over " << count;
        }
    }
}

class Folder {
public:
    Folder() {
        std::random_device random;
        root = fs::path(::testing::TempDir()) / ("harkwave-done-" + std::to_string(random()));
        fs::create_directories(root);
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    std::string File(const std::string& name) const {
        const std::string path = (root / name).string();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f) {
            std::fputs("x", f);
            std::fclose(f);
        }
        return path;
    }
    std::string Path(const std::string& name) const { return (root / name).string(); }
    fs::path root;
};

TEST(OutputsFinished, EveryOutputThereNoneOlderThanTheInputAndNoMark) {
    Folder folder;
    const std::string input = folder.File("talk.wav");
    const std::string mark = InterruptedMarkPath(folder.root.string(), "talk.wav");
    EXPECT_EQ(mark, folder.root.string() + "/talk.wav.interrupted");  // OUT/NAME.interrupted, as outputs are named
    const std::vector<std::string> outputs = {folder.Path("talk.wav.result"), folder.Path("talk.wav.json")};
    EXPECT_FALSE(OutputsFinished(input, outputs, mark));  // none there
    folder.File("talk.wav.result");
    EXPECT_FALSE(OutputsFinished(input, outputs, mark));  // one missing
    folder.File("talk.wav.json");
    EXPECT_TRUE(OutputsFinished(input, outputs, mark));
    EXPECT_FALSE(OutputsFinished(input, {}, mark));     // nothing asked: nothing to be done
    EXPECT_FALSE(OutputsFinished("-", outputs, mark));  // standard input is never known

    std::string error;
    ASSERT_TRUE(MarkInterrupted(mark, "talk.wav", error)) << error;
    EXPECT_FALSE(OutputsFinished(input, outputs, mark));
    ASSERT_TRUE(ClearInterruptedMark(mark, error)) << error;
    EXPECT_FALSE(fs::exists(mark));
    EXPECT_TRUE(ClearInterruptedMark(mark, error));  // no mark is no problem
    EXPECT_TRUE(OutputsFinished(input, outputs, mark));

    // An input changed after its outputs were written is analysed again.
    fs::last_write_time(input, fs::last_write_time(outputs[0]) + std::chrono::seconds(10));
    EXPECT_FALSE(OutputsFinished(input, outputs, mark));
    fs::last_write_time(outputs[0], fs::last_write_time(input));
    fs::last_write_time(outputs[1], fs::last_write_time(input) + std::chrono::seconds(1));
    EXPECT_TRUE(OutputsFinished(input, outputs, mark));  // as new as the input counts

    // A folder where an output should be is not an output.
    fs::remove(outputs[1]);
    fs::create_directories(outputs[1]);
    EXPECT_FALSE(OutputsFinished(input, outputs, mark));
}

}  // namespace
