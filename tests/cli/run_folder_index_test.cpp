/*
 * Checks how the index pages of a sharded run are named and linked, and which command lines write
 * one. FolderIndexParts is held against FolderIndexName, so the links one part works out for the
 * others have to agree with the names those parts work out for themselves.
 */
#include "cli/run_folder_index.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

// Every part of a --shard run links the indexes of all the parts, each by the
// name that part writes itself; a run of one part writes index.html alone.
TEST(RunFolderIndex, EveryPartLinksEachPartByTheNameItWrites) {
    for (uint64_t count : {2u, 3u, 7u}) {
        std::set<std::string> names;
        for (uint64_t index = 0; index < count; ++index) {
            const Shard shard{index, count};
            const IndexParts parts = FolderIndexParts(shard);
            ASSERT_EQ(parts.names.size(), count);
            EXPECT_EQ(parts.self, index);
            EXPECT_EQ(parts.names[static_cast<size_t>(index)], FolderIndexName(shard));
            for (uint64_t other = 0; other < count; ++other)
                EXPECT_EQ(parts.names[static_cast<size_t>(other)], FolderIndexName(Shard{other, count}));
            names.insert(FolderIndexName(shard));
        }
        // The set drops duplicates, so for a count of 3 it holds three names only if no two parts
        // share one.
        EXPECT_EQ(names.size(), count) << "two parts would write one index";
        EXPECT_EQ(names.count(kFolderIndexName), 0u) << "a part would take the whole run's index name";
    }
    EXPECT_EQ(FolderIndexName(Shard{}), kFolderIndexName);
    EXPECT_TRUE(FolderIndexParts(Shard{}).names.empty());
}

TEST(RunFolderIndex, PastAThousandPartsNoneLinksTheOthers) {
    // The limit lies on the count, not on the index: 1000 parts still link each other, 1001 get an
    // empty list.
    EXPECT_EQ(FolderIndexParts(Shard{999, 1000}).names.size(), 1000u);
    EXPECT_TRUE(FolderIndexParts(Shard{5, 1001}).names.empty());
}

TEST(RunFolderIndex, OnlyARunWritingPagesIntoAFolderWritesTheIndex) {
    CommandLine line;
    line.command = Command::kAnalyze;
    line.outputKinds = {OutputKind::kJson, OutputKind::kHtml};
    EXPECT_FALSE(WritesFolderIndex(line)) << "no --output-dir";
    line.outputDir = "out";
    EXPECT_TRUE(WritesFolderIndex(line));
    EXPECT_EQ(FolderIndexPath(line), std::string("out/") + kFolderIndexName);
    line.command = Command::kFeatures;
    EXPECT_FALSE(WritesFolderIndex(line)) << "features writes no pages";
    // Put back to analyze first, so that the missing kHtml is the one reason left to refuse.
    line.command = Command::kAnalyze;
    line.outputKinds = {OutputKind::kJson};
    EXPECT_FALSE(WritesFolderIndex(line)) << "no pages asked for";
}
