#include "server/settings.hpp"

#include <algorithm>
#include <optional>
#include <string>

namespace net_vane {

namespace {

using Json = nlohmann::json;

// The components of a path without the empty element that a trailing separator leaves.
std::vector<std::filesystem::path> components(const std::filesystem::path& path) {
    std::vector<std::filesystem::path> parts(path.begin(), path.end());
    if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
    return parts;
}

// A JSON number written without minus sign, fraction or exponent that fits 64 unsigned bits.
// nlohmann stores exactly those literals as unsigned integers; a negative literal becomes a
// signed integer and anything with a fraction, an exponent or beyond 2^64 - 1 a float.
std::optional<std::uint64_t> non_negative_integer(const Json& value) {
    if (!value.is_number_unsigned()) return std::nullopt;
    return value.get<std::uint64_t>();
}

const Json* member(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

}  // namespace

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) {
    return components(a) == components(b);
}

bool operator==(const Settings& a, const Settings& b) {
    return std::ranges::equal(a.library_paths, b.library_paths, same_path) && a.max_depth == b.max_depth &&
           a.analysis_mode == b.analysis_mode && a.extracted_byte_threshold == b.extracted_byte_threshold;
}

std::vector<std::filesystem::path> collect_path_list(const Json& elements) {
    std::vector<std::filesystem::path> paths;
    if (!elements.is_array()) return paths;
    for (const Json& element : elements) {
        if (element.is_string()) paths.emplace_back(element.get_ref<const std::string&>());
    }
    return paths;
}

Settings settings_from_json(const Json& value) {
    Settings settings;
    if (!value.is_object()) return settings;

    if (const Json* paths = member(value, "libraryPaths"); paths != nullptr && paths->is_array()) {
        settings.library_paths = collect_path_list(*paths);
    }
    if (const Json* include = member(value, "include"); include != nullptr && include->is_object()) {
        if (const Json* depth = member(*include, "maxDepth"); depth != nullptr) {
            if (const auto parsed = non_negative_integer(*depth)) settings.max_depth = *parsed;
        }
    }
    if (const Json* mode = member(value, "analysisMode"); mode != nullptr && mode->is_string()) {
        settings.analysis_mode = spice::parse_analysis_mode(mode->get_ref<const std::string&>());
    }
    if (const Json* threshold = member(value, "extractedByteThreshold"); threshold != nullptr) {
        if (const auto parsed = non_negative_integer(*threshold)) settings.extracted_byte_threshold = *parsed;
    }
    return settings;
}

}  // namespace net_vane
