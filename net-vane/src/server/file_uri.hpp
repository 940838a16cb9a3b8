#pragma once

// Conversions between "file" URIs and local file-system paths.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace net_vane {

// The local path named by a "file" URI (scheme compared without regard to case, host empty or
// "localhost"), percent-decoded; query and fragment are not part of the path. Nothing for any
// other URI, for another host, or for a path that decodes to a NUL byte.
[[nodiscard]] std::optional<std::filesystem::path> file_uri_to_path(std::string_view uri);

// The "file" URI of an absolute path, with the bytes that a URI path cannot hold
// percent-encoded; nothing for a relative path.
[[nodiscard]] std::optional<std::string> path_to_file_uri(const std::filesystem::path& path);

// The directory against which a document's relative includes resolve: the parent of its
// file path, or "." when the URI names no local file or its path has no parent.
[[nodiscard]] std::filesystem::path base_directory(std::string_view uri);

}  // namespace net_vane
