#pragma once

// The server's settings: what the client configures besides the dialect, and how a JSON
// settings object becomes them.

#include <cstdint>
#include <filesystem>
#include <vector>

#include <nlohmann/json.hpp>

#include "spice/dialect.hpp"
#include "spice/includes.hpp"

namespace net_vane {

struct Settings {
    std::vector<std::filesystem::path> library_paths;
    std::uint64_t max_depth = spice::DEFAULT_MAX_DEPTH;
    spice::AnalysisMode analysis_mode = spice::AnalysisMode::Auto;
    std::uint64_t extracted_byte_threshold = spice::DEFAULT_EXTRACTED_BYTE_THRESHOLD;

    // Path lists compare element by element as file-system paths, so "lib/" equals "lib" and
    // "a//b" equals "a/b"; the order of the list counts.
    friend bool operator==(const Settings& a, const Settings& b);
};

// Equality of two paths by their components, ignoring repeated and trailing separators.
[[nodiscard]] bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

// Reads "libraryPaths", "include"."maxDepth", "analysisMode" and "extractedByteThreshold";
// a missing or unusable value leaves that field at its default. Never fails.
[[nodiscard]] Settings settings_from_json(const nlohmann::json& value);

// The string elements of a JSON array, in order and unchanged, as paths; others are skipped.
[[nodiscard]] std::vector<std::filesystem::path> collect_path_list(const nlohmann::json& elements);

}  // namespace net_vane
