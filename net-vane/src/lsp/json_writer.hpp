#pragma once

// Writes JSON text straight into a string, without building the JSON library's value first.
// What it writes is byte for byte what the library's `dump()` writes for the same value (no
// spaces, the library's escapes, integers in decimal), so a message reads the same whichever
// of the two wrote it; the library's own writer stays in use for values that arrive as the
// library's values (settings, error data).

#include <algorithm>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace net_vane::lsp {

// Borrows the string it appends to, which must outlive it; used by one thread at a time, like
// that string. With a drain, the string is only a buffer: at each `settle` that finds a chunk in
// it, the chunk goes to the drain and the buffer starts again, so that an answer of a hundred
// megabytes never needs to be held whole.
class JsonWriter {
public:
    using Drain = std::function<void(std::string_view chunk)>;
    static constexpr std::size_t CHUNK_BYTES = std::size_t{1} << 20;

    explicit JsonWriter(std::string& out, const Drain* drain = nullptr) noexcept : out_(out), drain_(drain) {}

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

    // A protocol enumeration is written as its number.
    template <typename Enum>
    requires std::is_enum_v<Enum>
    void number(Enum value) { number(static_cast<std::underlying_type_t<Enum>>(value)); }

    // The length of the text written so far, drained chunks included.
    [[nodiscard]] std::size_t size() const noexcept { return drained_ + out_.size(); }
    // Makes room for `bytes` more at once: a message of many megabytes then grows without the
    // copies (and the memory faulted in for them) of growing step by step. Room left unused is
    // address space only, never written. A drained buffer never needs more than a chunk, and no
    // guess makes room for more than RESERVE_CEILING at once: past it the text grows as usual.
    static constexpr std::size_t RESERVE_CEILING = std::size_t{1} << 30;
    void reserve_more(std::size_t bytes) {
        if (drain_ != nullptr) {
            return;
        }
        bytes = std::min(bytes, RESERVE_CEILING);
        if (out_.capacity() - out_.size() < bytes) {
            // Never less than doubling, so that many small requests stay linear in all.
            out_.reserve(std::max(out_.size() + bytes, 2 * out_.capacity()));
        }
    }

    // Between two values of a list: hands the buffer to the drain once it holds a chunk.
    void settle() {
        if (drain_ != nullptr && out_.size() >= CHUNK_BYTES) {
            (*drain_)(out_);
            drained_ += out_.size();
            out_.clear();
        }
    }

    void boolean(bool value) { raw(value ? "true" : "false"); }
    void null() { raw("null"); }
    void value(const nlohmann::json& value);

private:
    std::string& out_;
    const Drain* drain_;
    std::size_t drained_ = 0;
};

}  // namespace net_vane::lsp
