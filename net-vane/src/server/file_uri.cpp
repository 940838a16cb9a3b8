#include "server/file_uri.hpp"

#include <uriparser/Uri.h>

#include <string>
#include <vector>

#include "spice/text.hpp"

namespace net_vane {

namespace {

std::string_view range_text(const UriTextRangeA& range) {
    if (range.first == nullptr || range.afterLast == nullptr) return {};
    return {range.first, static_cast<std::size_t>(range.afterLast - range.first)};
}

// Frees the parser's members however the conversion leaves.
class ParsedUri {
public:
    explicit ParsedUri(std::string_view text) : text_(text) {
        const char* error_position = nullptr;
        ok_ = uriParseSingleUriExA(&uri_, text_.data(), text_.data() + text_.size(), &error_position) == URI_SUCCESS;
    }
    ParsedUri(const ParsedUri&) = delete;
    ParsedUri& operator=(const ParsedUri&) = delete;
    ~ParsedUri() {
        if (ok_) uriFreeUriMembersA(&uri_);
    }

    [[nodiscard]] bool ok() const noexcept { return ok_; }
    [[nodiscard]] const UriUriA& get() const noexcept { return uri_; }

private:
    std::string text_;
    UriUriA uri_{};
    bool ok_ = false;
};

}  // namespace

std::optional<std::filesystem::path> file_uri_to_path(std::string_view uri) {
    const ParsedUri parsed(uri);
    if (!parsed.ok()) return std::nullopt;
    const UriUriA& parts = parsed.get();
    if (!spice::equals_ignore_ascii_case(range_text(parts.scheme), "file")) return std::nullopt;
    const std::string_view host = range_text(parts.hostText);
    if (!host.empty() && !spice::equals_ignore_ascii_case(host, "localhost")) return std::nullopt;
    if (!range_text(parts.userInfo).empty() || !range_text(parts.portText).empty()) return std::nullopt;

    // The path is rebuilt from the parsed segments rather than cut from the text, so the
    // authority, the query and the fragment never leak into it.
    std::string path;
    for (const UriPathSegmentA* segment = parts.pathHead; segment != nullptr; segment = segment->next) {
        path += '/';
        path += range_text(segment->text);
    }
    if (path.empty()) path.push_back('/');
    // Decoding only shortens the text, in place.
    path.push_back('\0');
    const char* end = uriUnescapeInPlaceExA(path.data(), URI_FALSE, URI_BR_DONT_TOUCH);
    path.resize(static_cast<std::size_t>(end - path.data()));
    if (path.find('\0') != std::string::npos) return std::nullopt;
    return std::filesystem::path(path);
}

std::optional<std::string> path_to_file_uri(const std::filesystem::path& path) {
    const std::string& native = path.native();
    if (!path.is_absolute() || native.find('\0') != std::string::npos) return std::nullopt;
    std::vector<char> buffer(7 + 3 * native.size() + 1, '\0');
    if (uriUnixFilenameToUriStringA(native.c_str(), buffer.data()) != URI_SUCCESS) return std::nullopt;
    return std::string(buffer.data());
}

std::filesystem::path base_directory(std::string_view uri) {
    auto path = file_uri_to_path(uri);
    if (!path) return ".";
    // A trailing separator names the same file as the path without it.
    if (!path->has_filename() && path->has_relative_path()) *path = path->parent_path();
    // A root ("/") has no parent, although std::filesystem calls it its own parent.
    if (!path->has_relative_path()) return ".";
    return path->parent_path();
}

}  // namespace net_vane
