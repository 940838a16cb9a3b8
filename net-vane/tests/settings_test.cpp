/*
 * Checks how settings_from_json reads client JSON into a Settings value, one key at a time: a key
 * that is missing, mistyped or out of range keeps its default, and the other keys are still read.
 * A parameterized table feeds one JSON text per case and compares all four fields, so each case
 * also shows that the keys it does not touch stay at their defaults. Separate tests cover
 * collect_path_list, which builds the library path list, and the equality operator, which compares
 * paths by their components and every other field directly.
 */
#include "server/settings.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace net_vane {
namespace {

using Json = nlohmann::json;
using spice::AnalysisMode;

// One table row: name becomes the instance's test name, json is the input text, and the other
// fields are the expected result.
struct SettingsCase {
    const char* name;
    const char* json;
    std::vector<std::string> library_paths;
    std::uint64_t max_depth;
    AnalysisMode mode;
    std::uint64_t threshold;
};

// A key that is absent or rejected must leave these defaults in place, so most rows expect them.
constexpr std::uint64_t DEPTH = spice::DEFAULT_MAX_DEPTH;
constexpr std::uint64_t THRESHOLD = spice::DEFAULT_EXTRACTED_BYTE_THRESHOLD;

class SettingsFromJson : public testing::TestWithParam<SettingsCase> {};

// Paths are compared through native() as plain strings, so an empty entry or one with spaces or a
// trailing "/" must come through exactly as written.
TEST_P(SettingsFromJson, ReadsEachKeyOnItsOwn) {
    const SettingsCase& c = GetParam();
    const Settings settings = settings_from_json(Json::parse(c.json));
    std::vector<std::string> paths;
    for (const auto& path : settings.library_paths) paths.push_back(path.native());
    EXPECT_EQ(paths, c.library_paths);
    EXPECT_EQ(settings.max_depth, c.max_depth);
    EXPECT_EQ(settings.analysis_mode, c.mode);
    EXPECT_EQ(settings.extracted_byte_threshold, c.threshold);
}

// The rows show these rules: a root that is not an object gives all defaults; libraryPaths must be
// an array and keeps only its strings, as written; maxDepth counts only inside include and only as
// a plain non-negative integer up to 2^64-1, so -0, 16.0 and 1e1 are rejected; analysisMode is
// trimmed and case-insensitive, and an unknown or non-string value gives Auto; 2^64 overflows the
// threshold and is rejected; key names are case-sensitive.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsFromJson,
    testing::Values(
        SettingsCase{"null", "null", {}, DEPTH, AnalysisMode::Auto, THRESHOLD},
        SettingsCase{"string", R"("lib")", {}, DEPTH, AnalysisMode::Auto, THRESHOLD},
        SettingsCase{"array", R"([{"libraryPaths": ["a"]}])", {}, DEPTH, AnalysisMode::Auto, THRESHOLD},
        SettingsCase{"empty_object", "{}", {}, DEPTH, AnalysisMode::Auto, THRESHOLD},
        SettingsCase{"mixed_paths",
                     R"({"libraryPaths": ["a", 1, "", null, " b/ "]})",
                     {"a", "", " b/ "},
                     DEPTH,
                     AnalysisMode::Auto,
                     THRESHOLD},
        SettingsCase{"paths_single_string", R"({"libraryPaths": "a"})", {}, DEPTH, AnalysisMode::Auto, THRESHOLD},
        SettingsCase{"depth_zero", R"({"include": {"maxDepth": 0}})", {}, 0, AnalysisMode::Auto, THRESHOLD},
        SettingsCase{"depth_max",
                     R"({"include": {"maxDepth": 18446744073709551615}})",
                     {},
                     18446744073709551615ULL,
                     AnalysisMode::Auto,
                     THRESHOLD},
        SettingsCase{"depth_negative", R"({"include": {"maxDepth": -1}})", {}, DEPTH, AnalysisMode::Auto, THRESHOLD},
        SettingsCase{"depth_minus_zero", R"({"include": {"maxDepth": -0}})", {}, DEPTH, AnalysisMode::Auto, THRESHOLD},
        SettingsCase{"depth_fraction", R"({"include": {"maxDepth": 3.5}})", {}, DEPTH, AnalysisMode::Auto, THRESHOLD},
        SettingsCase{
            "depth_point_zero", R"({"include": {"maxDepth": 16.0}})", {}, DEPTH, AnalysisMode::Auto, THRESHOLD},
        SettingsCase{"depth_exponent", R"({"include": {"maxDepth": 1e1}})", {}, DEPTH, AnalysisMode::Auto, THRESHOLD},
        SettingsCase{"depth_string", R"({"include": {"maxDepth": "3"}})", {}, DEPTH, AnalysisMode::Auto, THRESHOLD},
        SettingsCase{"depth_top_level", R"({"maxDepth": 3})", {}, DEPTH, AnalysisMode::Auto, THRESHOLD},
        SettingsCase{"include_not_object", R"({"include": 3})", {}, DEPTH, AnalysisMode::Auto, THRESHOLD},
        SettingsCase{"mode_full", R"({"analysisMode": " FULL "})", {}, DEPTH, AnalysisMode::Full, THRESHOLD},
        SettingsCase{
            "mode_extracted", R"({"analysisMode": "extracted"})", {}, DEPTH, AnalysisMode::Extracted, THRESHOLD},
        SettingsCase{"mode_unknown", R"({"analysisMode": "fast"})", {}, DEPTH, AnalysisMode::Auto, THRESHOLD},
        SettingsCase{"mode_number", R"({"analysisMode": 1})", {}, DEPTH, AnalysisMode::Auto, THRESHOLD},
        SettingsCase{"threshold_zero", R"({"extractedByteThreshold": 0})", {}, DEPTH, AnalysisMode::Auto, 0},
        SettingsCase{"threshold_max",
                     R"({"extractedByteThreshold": 18446744073709551615})",
                     {},
                     DEPTH,
                     AnalysisMode::Auto,
                     18446744073709551615ULL},
        SettingsCase{"threshold_two_to_64",
                     R"({"extractedByteThreshold": 18446744073709551616})",
                     {},
                     DEPTH,
                     AnalysisMode::Auto,
                     THRESHOLD},
        SettingsCase{
            "threshold_exponent", R"({"extractedByteThreshold": 1e3})", {}, DEPTH, AnalysisMode::Auto, THRESHOLD},
        SettingsCase{"threshold_bool", R"({"extractedByteThreshold": true})", {}, DEPTH, AnalysisMode::Auto, THRESHOLD},
        SettingsCase{"keys_are_case_sensitive",
                     R"({"LibraryPaths": ["a"], "analysismode": "full"})",
                     {},
                     DEPTH,
                     AnalysisMode::Auto,
                     THRESHOLD},
        SettingsCase{"one_bad_key_keeps_others",
                     R"({"libraryPaths": ["x"], "include": {"maxDepth": 2.5}, "analysisMode": "full",
                        "extractedByteThreshold": 10})",
                     {"x"},
                     DEPTH,
                     AnalysisMode::Full,
                     10}),
    [](const testing::TestParamInfo<SettingsCase>& info) { return std::string(info.param.name); });

// Only strings at the top level are kept, in their order; a string nested in an object or an inner
// array is skipped, and no strings at all gives an empty list.
TEST(CollectPathList, KeepsStringsInOrderAndSkipsTheRest) {
    const auto paths = collect_path_list(Json::parse(R"(["b", false, "a", {"x": "y"}, ["c"]])"));
    ASSERT_EQ(paths.size(), 2U);
    EXPECT_EQ(paths[0].native(), "b");
    EXPECT_EQ(paths[1].native(), "a");
    EXPECT_TRUE(collect_path_list(Json::parse("[1, null]")).empty());
}

// Builds settings that differ from the default only in their library paths.
Settings with_paths(std::vector<std::filesystem::path> paths) {
    Settings settings;
    settings.library_paths = std::move(paths);
    return settings;
}

// A trailing or doubled separator does not change a path, but "." is kept as a component, a root
// makes it differ, and order and repeats in the list count.
TEST(SettingsEquality, ComparesPathsByComponents) {
    EXPECT_EQ(Settings{}, Settings{});
    EXPECT_EQ(with_paths({"/lib/models/", "x"}), with_paths({"/lib/models", "x"}));
    EXPECT_EQ(with_paths({"lib//models"}), with_paths({"lib/models"}));
    EXPECT_EQ(with_paths({"a/b//"}), with_paths({"a/b"}));
    EXPECT_NE(with_paths({"a", "b"}), with_paths({"b", "a"}));
    EXPECT_NE(with_paths({"a"}), with_paths({"a", "a"}));
    EXPECT_NE(with_paths({"a/./b"}), with_paths({"a/b"}));
    EXPECT_NE(with_paths({"/a"}), with_paths({"a"}));
    EXPECT_NE(with_paths({""}), with_paths({"/"}));
}

// Each field alone makes settings unequal to the default; a threshold of 0 differs, so the default
// threshold is not 0.
TEST(SettingsEquality, ComparesEveryOtherField) {
    Settings depth;
    depth.max_depth = 3;
    Settings mode;
    mode.analysis_mode = AnalysisMode::Full;
    Settings threshold;
    threshold.extracted_byte_threshold = 0;
    EXPECT_NE(depth, Settings{});
    EXPECT_NE(mode, Settings{});
    EXPECT_NE(threshold, Settings{});
}

}  // namespace
}  // namespace net_vane
