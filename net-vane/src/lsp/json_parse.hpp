#pragma once

// Parsing of message bodies with a bound on nesting. The JSON library copies, prints and compares
// values recursively, so a value nested deeper than the bound is refused while it is being
// parsed, before it exists as a whole.
//
// The reader accepts exactly what the library's strict parser accepts and builds the same value:
// RFC 8259 JSON in UTF-8, a leading byte order mark skipped, a NUL byte after the value ending
// the input, integers as signed (with a minus) or unsigned 64-bit numbers and as floating point
// beyond that, floating-point values that overflow refused, and a repeated object member keeping
// its last value. It differs in speed only: the runs of a string between escapes are found a word
// at a time and copied whole, so a message carrying a document of many megabytes is not read
// one character at a time. Decoders that read a message straight into their records use the
// same reader (JsonReader below), so they accept exactly the same texts.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

namespace net_vane::lsp {

inline constexpr std::size_t MAX_JSON_DEPTH = 128;

// The value of `text`, or nothing when it is no JSON text or nests arrays and objects deeper
// than `max_depth` levels. The reader recurses once per level, so `max_depth` also bounds its
// use of the stack.
// Reads `text` during the call only and returns a value of its own. Reentrant while no thread
// changes the C locale, whose decimal point it reads for the numbers it converts as the
// library does.
[[nodiscard]] std::optional<nlohmann::json> parse_json_bounded(std::string_view text,
                                                               std::size_t max_depth = MAX_JSON_DEPTH);

// The reader itself, for decoders that read a message straight into their records and build
// values only for what they do not know: the grammar, the conversions and the nesting bound are
// then the ones parse_json_bounded applies. Every read returns false on a text that is no JSON
// or nests too deep, with the position then unspecified. Borrows `text` for its lifetime.
class JsonReader {
public:
    JsonReader(std::string_view text, std::size_t max_depth) : text_(text), max_depth_(max_depth) {}

    // Before the value: a byte order mark skipped; false when one is cut short.
    bool skip_byte_order_mark();
    // After the value: only white space remains, up to the end or a NUL byte.
    bool at_document_end();

    // Skips white space, then reads `c` if it comes next.
    bool take(char c);
    // Skips white space and tells whether `c` comes next, without reading it.
    bool sees(char c);

    // The value at the position, which lies `depth` arrays and objects deep.
    bool value(nlohmann::json& out, std::size_t depth);

    // Reads an object that lies `depth` deep, calling `on_member(key)` with the position at each
    // member's value; `on_member` reads the value and returns false to stop with a failure.
    template <typename OnMember>
    bool object(std::size_t depth, OnMember on_member) {
        return items(depth, '{', '}', [&] {
            std::string key;
            return take('"') && string(key) && take(':') && on_member(std::move(key));
        });
    }

    // Reads an array that lies `depth` deep, calling `on_element()` with the position at each
    // element; `on_element` reads it and returns false to stop with a failure.
    template <typename OnElement>
    bool array(std::size_t depth, OnElement on_element) {
        return items(depth, '[', ']', on_element);
    }

private:
    // The items of an array or object, between `open` and `close` and separated by commas.
    template <typename OnItem>
    bool items(std::size_t depth, char open, char close, OnItem on_item) {
        if (depth >= max_depth_ || !take(open)) {
            return false;
        }
        if (take(close)) {
            return true;
        }
        for (;;) {
            if (!on_item()) {
                return false;
            }
            if (take(close)) {
                return true;
            }
            if (!take(',')) {
                return false;
            }
        }
    }

    [[nodiscard]] bool at_end() const noexcept { return pos_ == text_.size(); }
    [[nodiscard]] char peek() const noexcept { return text_[pos_]; }
    [[nodiscard]] bool next_is(char c) const noexcept { return !at_end() && peek() == c; }
    void skip_whitespace() noexcept;
    [[nodiscard]] std::size_t raw_extent() const noexcept;
    bool string(std::string& out);
    bool escape(std::string& out);
    bool unicode_escape(std::string& out);
    bool hex4(std::uint32_t& out);
    bool digits();
    bool number(nlohmann::json& out);
    bool literal(std::string_view word);

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t max_depth_;
};

}  // namespace net_vane::lsp
