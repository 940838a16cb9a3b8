#pragma once

// Writes JSON text straight into a string, without building the JSON library's value first.
// What it writes is byte for byte what the library's `dump()` writes for the same value (no
// spaces, the library's escapes, integers in decimal), so a message reads the same whichever
// of the two wrote it; the library's own writer stays in use for values that arrive as the
// library's values (settings, error data).

#include <charconv>
#include <concepts>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace net_vane::lsp {

class JsonWriter {
public:
    explicit JsonWriter(std::string& out) noexcept : out_(out) {}

    // JSON text as it is: punctuation and member names, written by the callers.
    void raw(std::string_view json_text) { out_.append(json_text); }

    // A string with the library's escapes: the two-letter escapes for '"', '\\', backspace, form
    // feed, line feed, carriage return and tab, "\u00xx" for the other control characters, every
    // other character as it is. Text that is not UTF-8 is written as the library writes it
    // when told to replace what it cannot encode.
    void string(std::string_view text);

    template <std::integral Integer>
    void number(Integer value) {
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, value);
        out_.append(digits, written.ptr);
    }

    void boolean(bool value) { raw(value ? "true" : "false"); }
    void null() { raw("null"); }
    void value(const nlohmann::json& value);

private:
    std::string& out_;
};

}  // namespace net_vane::lsp
