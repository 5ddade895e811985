// The --outputs list: every kind by name, in the order given, and the names
// that are refused.
#include "outputs/output_kind.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(OutputKind, ReadsEveryKindInTheOrderGiven) {
    std::vector<OutputKind> kinds;
    std::string error;
    // The order differs from any sorted one, so a parser that sorted the kinds or kept them in a
    // set would fail the comparison below.
    ASSERT_TRUE(ParseOutputKinds("textgrid,result,plot,labels,calls,seconds,runs,rttm,html,json", kinds, error))
        << error;
    const std::vector<OutputKind> expected = {OutputKind::kTextGrid, OutputKind::kResult, OutputKind::kPlot,
                                              OutputKind::kLabels,   OutputKind::kCalls,  OutputKind::kSeconds,
                                              OutputKind::kRuns,     OutputKind::kRttm,   OutputKind::kHtml,
                                              OutputKind::kJson};
    EXPECT_EQ(kinds, expected);
    // Two kinds of one input never share a file name.
    std::set<std::string> extensions;
    for (OutputKind kind : kinds) {
        // insert reports false in second when the extension is already in the set, which would
        // mean two outputs written to one path.
        EXPECT_TRUE(extensions.insert(OutputKindExtension(kind)).second) << OutputKindExtension(kind);
        std::vector<OutputKind> one;
        // Each kind's own name must parse back to that kind alone, so the names and the parser
        // cannot drift apart.
        ASSERT_TRUE(ParseOutputKinds(OutputKindName(kind), one, error)) << OutputKindName(kind);
        EXPECT_EQ(one, std::vector<OutputKind>{kind});
    }
    // "csv" is a second name for calls. The list still holds ten kinds from before, so the result
    // also shows that parsing replaces it and does not append.
    ASSERT_TRUE(ParseOutputKinds("csv", kinds, error));
    EXPECT_EQ(kinds, std::vector<OutputKind>{OutputKind::kCalls});
    EXPECT_STREQ(OutputKindExtension(OutputKind::kResult), ".result");
    EXPECT_STREQ(OutputKindExtension(OutputKind::kLabels), ".labels.txt");
    EXPECT_STREQ(OutputKindExtension(OutputKind::kCalls), ".csv");
}

TEST(OutputKind, RefusesUnknownRepeatedAndEmptyKinds) {
    struct Case {
        const char* list;
        const char* error;
    };
    // An empty entry at either end is refused like an empty list, and capitals matter. "calls,csv"
    // is a repeat because both name one kind; the message quotes the word as it was given.
    const Case cases[] = {
        {"", "needs a list"},          {"result,", "needs a list"}, {",result", "needs a list"},
        {"results", "unknown output kind 'results'"}, {"plot,labels,plot", "'plot' is given twice"},
        {"calls,csv", "'csv' is given twice"},        {"Result", "unknown output kind 'Result'"},
    };
    for (const Case& c : cases) {
        std::vector<OutputKind> kinds;
        std::string error;
        EXPECT_FALSE(ParseOutputKinds(c.list, kinds, error)) << c.list;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.list << ": " << error;
    }
}

}  // namespace
