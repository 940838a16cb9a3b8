/*
 * Reads one JSON text into a ReferenceEntry through the JSON library's SAX interface, without
 * building a document tree. The entry and each parameter may be written as an object keyed by the
 * names in ENTRY_KEYS or PARAMETER_KEYS, or as an array holding those fields in that order.
 * EntryReader keeps a stack of Frames for the containers it has entered and writes each string
 * straight into its field. TrackingIterator shares one furthest-read pointer with the reader, so
 * every error can end with a line and column from position_suffix. read_reference_entry rejects a
 * leading byte order mark, runs the reader, turns failures into ReferenceParseError and rejects
 * anything but white space after the value.
 */
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "entry_reader.hpp"

namespace spice {
namespace {

using Json = nlohmann::json;

// The index in this array is the field number used throughout: 0 to 4 are required strings, 5 is
// the parameter list, 6 to 8 are string lists and 9 to 11 are optional strings, as
// entry_field_expect maps them. A field number is also the position of its bit in Frame::seen.
constexpr std::array<std::string_view, 12> ENTRY_KEYS = {"id",          "kind",       "name",       "summary",
                                                         "syntax",      "parameters", "examples",   "seeAlso",
                                                         "diagnostics", "since",      "deprecated", "dialectNotes"};
// An object must name each of the first ENTRY_REQUIRED fields, and an array must hold at least
// this many elements.
constexpr std::size_t ENTRY_REQUIRED = 5;
// Field numbers within ENTRY_KEYS; store and start_container choose where a value goes by
// comparing against them.
constexpr std::size_t ENTRY_PARAMETERS = 5;
constexpr std::size_t ENTRY_EXAMPLES = 6;
constexpr std::size_t ENTRY_SEE_ALSO = 7;
constexpr std::size_t ENTRY_DIAGNOSTICS = 8;
constexpr std::size_t ENTRY_SINCE = 9;
constexpr std::size_t ENTRY_DEPRECATED = 10;
constexpr std::size_t ENTRY_DIALECT_NOTES = 11;

// Parameter fields 0 and 1 are required strings; field 2 (units) is an optional string that also
// accepts null.
constexpr std::array<std::string_view, 3> PARAMETER_KEYS = {"name", "description", "units"};
constexpr std::size_t PARAMETER_REQUIRED = 2;

// Iterator over the text for the JSON reader that remembers how far the reader has read, so
// that errors found in the SAX callbacks can name a position.
class TrackingIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    TrackingIterator() = default;
    // Copies share the furthest pointer, so advancing any copy moves the one high-water mark the
    // reader consults.
    TrackingIterator(const char* at, const char** furthest) : at_(at), furthest_(furthest) {}

    reference operator*() const { return *at_; }
    TrackingIterator& operator++() {
        ++at_;
        *furthest_ = std::max(*furthest_, at_);
        return *this;
    }
    TrackingIterator operator++(int) {
        TrackingIterator before = *this;
        ++*this;
        return before;
    }
    // Equality looks only at the position, so an iterator that has reached the end of the text
    // compares equal to the end iterator.
    friend bool operator==(const TrackingIterator& a, const TrackingIterator& b) { return a.at_ == b.at_; }

private:
    const char* at_ = nullptr;
    const char** furthest_ = nullptr;
};

// " at line {} column {}" for the point after the first `consumed` bytes: lines count from 1,
// columns count the characters read on the current line.
std::string position_suffix(std::string_view text, std::size_t consumed) {
    // Clamped so that a position past the text still describes its end.
    consumed = std::min(consumed, text.size());
    std::size_t line = 1;
    std::size_t column = 0;
    for (std::size_t i = 0; i < consumed; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            ++line;
            column = 0;
        } else if ((byte & 0xC0) != 0x80) {
            ++column;
        }
    }
    return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// A string as it is quoted in type errors: in double quotes, with quotes, backslashes and
// control characters escaped.
std::string describe_string(std::string_view value) {
    std::string out = "string \"";
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto byte = static_cast<unsigned char>(value[i]);
        switch (byte) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\0':
                out += "\\0";
                break;
            default: {
                unsigned code = byte;
                // C1 controls arrive as the two bytes C2 80..C2 9F.
                const bool c1 = byte == 0xC2 && i + 1 < value.size() &&
                                static_cast<unsigned char>(value[i + 1]) >= 0x80 &&
                                static_cast<unsigned char>(value[i + 1]) <= 0x9F;
                if (c1) {
                    code = static_cast<unsigned char>(value[++i]);
                }
                if (code < 0x20 || code == 0x7F || c1) {
                    std::array<char, 8> hex{};
                    const auto res = std::to_chars(hex.data(), hex.data() + hex.size(), code, 16);
                    out += "\\u{";
                    out.append(hex.data(), res.ptr);
                    out += '}';
                } else {
                    out += static_cast<char>(byte);
                }
            }
        }
    }
    out += '"';
    return out;
}

// Shortest round-trip decimal without exponent, always with a decimal point.
std::string describe_float(double value) {
    // The buffer is large enough for any double in fixed notation. If the conversion still fails,
    // the digits are empty and only ".0" remains.
    std::array<char, 512> buffer{};
    const auto res = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    std::string digits(buffer.data(), res.ec == std::errc{} ? res.ptr : buffer.data());
    // Integral values gain ".0": 3.0 converts to "3" and is shown as `3.0`, and 1e20 as
    // `100000000000000000000.0`.
    if (digits.find('.') == std::string::npos) {
        digits += ".0";
    }
    return "floating point `" + digits + "`";
}

// The JSON reader's message in our form: without its "[json.exception…]" tag, its own
// "parse error at line …, column …: " position (ours is appended instead) and the
// "; last read: '…'" echo of the offending token, which may be as long as the input.
std::string reader_message(std::string_view what) {
    std::string message(what);
    // Removes everything through the first "] ", which ends the tag.
    if (message.starts_with("[json.exception.")) {
        if (const auto tag_end = message.find("] "); tag_end != std::string::npos) {
            message.erase(0, tag_end + 2);
        }
    }
    // The reader's position prefix ends at the first ": " after "column ". It is discarded because
    // fail appends a position of its own.
    if (message.starts_with("parse error")) {
        if (const auto column = message.find("column "); column != std::string::npos) {
            if (const auto colon = message.find(": ", column); colon != std::string::npos) {
                message.erase(0, colon + 2);
            }
        }
    }
    constexpr std::string_view ECHO = "; last read: '";
    // If "'; expected " follows the echo, only the echo is cut, so "X; last read: 'tru'; expected
    // Y" becomes "X; expected Y". The bound requires that closing quote to lie no earlier than the
    // echo's opening quote. Without it, everything from the echo on is dropped.
    if (const auto start = message.find(ECHO); start != std::string::npos) {
        const auto expected = message.rfind("'; expected ");
        if (expected != std::string::npos && expected >= start + ECHO.size() - 1) {
            message.erase(start, expected + 1 - start);
        } else {
            message.erase(start);
        }
    }
    return message;
}

// What the next value must be, derived from the top frame by expected(). Entry applies at top
// level, Parameter inside a parameter list, Ignored after a key that names no field, and TooMany
// past the last field of an array form.
enum class Expect : std::uint8_t {
    Entry,
    Parameter,
    Text,
    OptionalText,
    TextList,
    ParameterList,
    Ignored,
    // An array form already holds every field.
    TooMany,
};

// The noun named after "expected" in type errors. other_value settles Ignored and TooMany before
// this would be consulted, and both fall through to "any value".
std::string_view expectation(Expect expect) {
    switch (expect) {
        case Expect::Entry:
            return "struct ReferenceEntry";
        case Expect::Parameter:
            return "struct ReferenceParameter";
        case Expect::Text:
        case Expect::OptionalText:
            return "a string";
        case Expect::TextList:
        case Expect::ParameterList:
            return "a sequence";
        case Expect::Ignored:
        case Expect::TooMany:
            break;
    }
    return "any value";
}

// Example: field 7 (seeAlso) is neither required nor 5 and is below ENTRY_SINCE, so it is a
// TextList; field 10 (deprecated) is OptionalText.
Expect entry_field_expect(std::size_t field) {
    if (field < ENTRY_REQUIRED) {
        return Expect::Text;
    }
    if (field == ENTRY_PARAMETERS) {
        return Expect::ParameterList;
    }
    return field < ENTRY_SINCE ? Expect::TextList : Expect::OptionalText;
}

Expect parameter_field_expect(std::size_t field) {
    return field < PARAMETER_REQUIRED ? Expect::Text : Expect::OptionalText;
}

// One kind for each container the reader descends into; values under unknown keys never get a
// frame.
enum class FrameKind : std::uint8_t {
    EntryObject,
    EntryArray,
    ParameterObject,
    ParameterArray,
    TextList,
    ParameterList,
};

// One open container on the reader's stack. Objects use field and seen, and arrays use count.
struct Frame {
    FrameKind kind{};
    // Arrays: values read so far.
    std::size_t count = 0;
    // Objects: the field whose value comes next; empty after a key that names no field.
    std::optional<std::size_t> field;
    // Objects: one bit per field already met.
    std::uint32_t seen = 0;
    // Text lists: where the strings go.
    std::vector<std::string>* texts = nullptr;
};

// SAX handler that reads the events of one JSON value straight into a ReferenceEntry. The
// value of a key that names no field is skipped by counting brackets, so its depth costs
// nothing.
class EntryReader {
public:
    // furthest must be the same pointer the TrackingIterators advance, and text the whole input,
    // because every position is measured from its start.
    EntryReader(std::string_view text, const char** furthest, std::size_t nesting_budget)
        : text_(text), furthest_(furthest), nesting_budget_(nesting_budget) {}

    [[nodiscard]] bool finished() const { return finished_; }
    [[nodiscard]] const std::optional<std::string>& error() const { return error_; }
    // read_reference_entry calls this only after the value has finished without a recorded error.
    [[nodiscard]] ReferenceEntry take_entry() { return std::move(entry_); }

    // Records the message with its position and returns false, so that the SAX callback returning
    // it stops the parse.
    bool fail(std::string_view message, std::size_t consumed) {
        error_ = std::string(message) + position_suffix(text_, consumed);
        return false;
    }

    // SAX interface.
    bool null() {
        // null is a valid value only where a field is optional, and there it leaves the optional
        // empty. Anywhere else it is skipped or reported like any other wrong scalar.
        if (skip_depth_ == 0 && expected() == Expect::OptionalText) {
            return value_done();
        }
        return scalar(false, [] { return std::string("null"); });
    }
    bool boolean(bool value) {
        return scalar(false, [value] { return std::string(value ? "boolean `true`" : "boolean `false`"); });
    }
    bool number_integer(Json::number_integer_t value) {
        return scalar(true, [value] { return "integer `" + std::to_string(value) + "`"; });
    }
    bool number_unsigned(Json::number_unsigned_t value) {
        return scalar(true, [value] { return "integer `" + std::to_string(value) + "`"; });
    }
    bool number_float(Json::number_float_t value, const Json::string_t& /*raw*/) {
        return scalar(true, [value] { return describe_float(value); });
    }
    bool binary(Json::binary_t& /*value*/) {
        return scalar(false, [] { return std::string("byte array"); });
    }
    bool string(Json::string_t& value) {
        // Strings inside a skipped value are dropped.
        if (skip_depth_ > 0) {
            return true;
        }
        const Expect expect = expected();
        // Text and OptionalText take strings; every other expectation is skipped or reported by
        // other_value.
        if (expect == Expect::Text || expect == Expect::OptionalText) {
            store(std::move(value));
            return value_done();
        }
        return other_value(expect, false, [&value] { return describe_string(value); });
    }
    bool start_object(std::size_t /*elements*/) { return start_container(true); }
    bool start_array(std::size_t /*elements*/) { return start_container(false); }
    bool end_object() { return end_container(); }
    bool end_array() { return end_container(); }

    bool key(Json::string_t& key) {
        if (skip_depth_ > 0) {
            return true;
        }
        // Keys arrive only inside EntryObject or ParameterObject frames: start_container refuses
        // objects where a list is expected and skips those under unknown keys.
        Frame& top = stack_.back();
        const bool is_entry = top.kind == FrameKind::EntryObject;
        const auto* const begin = is_entry ? ENTRY_KEYS.data() : PARAMETER_KEYS.data();
        const auto* const end = begin + (is_entry ? ENTRY_KEYS.size() : PARAMETER_KEYS.size());
        const auto* const found = std::find(begin, end, std::string_view(key));
        // An unknown key makes its value Ignored. Repeated unknown keys are not tracked.
        if (found == end) {
            top.field.reset();
            return true;
        }
        const auto field = static_cast<std::size_t>(found - begin);
        // All 12 entry fields fit in the 32-bit mask. Example: "name" is field 2 and bit 4, so a
        // second "name" in the same object fails with duplicate field `name`.
        const std::uint32_t bit = 1U << field;
        if ((top.seen & bit) != 0) {
            return fail("duplicate field `" + key + "`", consumed());
        }
        top.seen |= bit;
        top.field = field;
        return true;
    }

    // Syntax errors arrive here with the reader's own byte offset, which is used instead of the
    // high-water mark.
    bool parse_error(std::size_t position, const std::string& /*last_token*/,
                     const nlohmann::detail::exception& error) {
        return fail(reader_message(error.what()), position);
    }

private:
    // Bytes up to the furthest position any iterator has reached, which can run ahead of the value
    // being reported.
    [[nodiscard]] std::size_t consumed() const { return static_cast<std::size_t>(*furthest_ - text_.data()); }

    // A number is known to have ended only once the reader has looked at the byte after it;
    // that byte is not part of the number.
    [[nodiscard]] std::size_t consumed_by_number() const {
        const std::size_t n = consumed();
        // Example: in `[1]`, once the reader has also read `]`, n is 3 and text[2] is `]`, giving
        // 2, the offset just after the 1.
        const bool looked_ahead = n > 0 && (text_[n - 1] < '0' || text_[n - 1] > '9');
        return looked_ahead ? n - 1 : n;
    }

    // Derived only from the top frame: an object's pending field or an array's count selects the
    // field. Example: an entry array with count 5 expects the parameter list, and with count 12 it
    // gets TooMany.
    [[nodiscard]] Expect expected() const {
        if (stack_.empty()) {
            return Expect::Entry;
        }
        const Frame& top = stack_.back();
        switch (top.kind) {
            case FrameKind::EntryObject:
                return top.field ? entry_field_expect(*top.field) : Expect::Ignored;
            case FrameKind::EntryArray:
                return top.count < ENTRY_KEYS.size() ? entry_field_expect(top.count) : Expect::TooMany;
            case FrameKind::ParameterObject:
                return top.field ? parameter_field_expect(*top.field) : Expect::Ignored;
            case FrameKind::ParameterArray:
                return top.count < PARAMETER_KEYS.size() ? parameter_field_expect(top.count) : Expect::TooMany;
            case FrameKind::TextList:
                return Expect::Text;
            case FrameKind::ParameterList:
                return Expect::Parameter;
        }
        return Expect::Ignored;
    }

    // The field the value at the top of the stack fills.
    [[nodiscard]] std::size_t current_field() const {
        const Frame& top = stack_.back();
        return top.field.value_or(top.count);
    }

    // Called only for Text and OptionalText. For entry frames the field is therefore 0 to 4 or 9
    // to 11, and for parameter frames any field past 1 is units.
    void store(std::string value) {
        const Frame& top = stack_.back();
        if (top.kind == FrameKind::TextList) {
            top.texts->push_back(std::move(value));
            return;
        }
        const std::size_t field = top.field ? *top.field : top.count;
        if (top.kind == FrameKind::EntryObject || top.kind == FrameKind::EntryArray) {
            // Indexed by field number 0 to 4, in ENTRY_KEYS order.
            std::array<std::string*, ENTRY_REQUIRED> required = {&entry_.id, &entry_.kind, &entry_.name,
                                                                 &entry_.summary, &entry_.syntax};
            if (field < ENTRY_REQUIRED) {
                *required[field] = std::move(value);
            } else if (field == ENTRY_SINCE) {
                entry_.since = std::move(value);
            } else if (field == ENTRY_DEPRECATED) {
                entry_.deprecated = std::move(value);
            } else if (field == ENTRY_DIALECT_NOTES) {
                entry_.dialect_notes = std::move(value);
            }
            return;
        }
        if (field == 0) {
            parameter_.name = std::move(value);
        } else if (field == 1) {
            parameter_.description = std::move(value);
        } else {
            parameter_.units = std::move(value);
        }
    }

    // A value has been read completely into the frame at the top of the stack.
    bool value_done() {
        // An empty stack means the top-level value has just closed, so the whole entry has been
        // read.
        if (stack_.empty()) {
            finished_ = true;
            return true;
        }
        Frame& top = stack_.back();
        // Objects wait for their next key to select a field; arrays move on to the next position.
        if (top.kind == FrameKind::EntryObject || top.kind == FrameKind::ParameterObject) {
            top.field.reset();
        } else {
            ++top.count;
        }
        return true;
    }

    // The position is computed first, so that an error about a number points just past it. A value
    // under an unknown key is accepted here whatever its type.
    template <typename Describe>
    bool other_value(Expect expect, bool is_number, Describe describe) {
        const std::size_t at = is_number ? consumed_by_number() : consumed();
        if (expect == Expect::Ignored) {
            return value_done();
        }
        if (expect == Expect::TooMany) {
            return fail("trailing characters", at);
        }
        return fail("invalid type: " + describe() + ", expected " + std::string(expectation(expect)), at);
    }

    // Scalars inside a skipped value are dropped before expected() is consulted.
    template <typename Describe>
    bool scalar(bool is_number, Describe describe) {
        if (skip_depth_ > 0) {
            return true;
        }
        return other_value(expected(), is_number, describe);
    }

    // Example: with a budget of 3 the stack may hold 2 frames, and a third push fails because 2 +
    // 1 >= 3. With ENTRY_NESTING_BUDGET this allows 127 levels. Skipped values never reach this
    // point.
    bool push(FrameKind kind, std::vector<std::string>* texts = nullptr) {
        if (stack_.size() + 1 >= nesting_budget_) {
            return fail("recursion limit exceeded", consumed());
        }
        Frame frame;
        frame.kind = kind;
        frame.texts = texts;
        stack_.push_back(std::move(frame));
        return true;
    }

    bool start_container(bool is_object) {
        if (skip_depth_ > 0) {
            // Inside a skipped value only the depth is counted, so its nesting is unbounded and
            // uses no frame.
            ++skip_depth_;
            return true;
        }
        const Expect expect = expected();
        switch (expect) {
            case Expect::Ignored:
                // Depth 1 stands for the container just opened; end_container completes the skip
                // when that container closes.
                skip_depth_ = 1;
                return true;
            case Expect::Entry:
                return push(is_object ? FrameKind::EntryObject : FrameKind::EntryArray);
            case Expect::Parameter:
                // parameter_ is one scratch buffer shared by all parameters. A parameter frame can
                // never open another parameter, so resetting the buffer here is enough.
                parameter_ = {};
                return push(is_object ? FrameKind::ParameterObject : FrameKind::ParameterArray);
            case Expect::ParameterList:
                if (!is_object) {
                    return push(FrameKind::ParameterList);
                }
                break;
            case Expect::TextList:
                if (!is_object) {
                    // Only fields 6 to 8 expect a TextList, so the destination is one of the three
                    // lists, and store appends to it.
                    const std::size_t field = current_field();
                    return push(FrameKind::TextList, field == ENTRY_EXAMPLES      ? &entry_.examples
                                                     : field == ENTRY_SEE_ALSO    ? &entry_.see_also
                                                     : field == ENTRY_DIAGNOSTICS ? &entry_.diagnostics
                                                                                  : nullptr);
                }
                break;
            default:
                break;
        }
        // Reached for an object where a list is expected, a container where a string is expected,
        // or a container past an array form's last field, which reports trailing characters.
        return other_value(expect, false, [is_object] { return std::string(is_object ? "map" : "sequence"); });
    }

    bool end_container() {
        if (skip_depth_ > 0) {
            // Closing the outermost skipped container completes the ignored value in the parent
            // frame.
            --skip_depth_;
            return skip_depth_ == 0 ? value_done() : true;
        }
        // Copied rather than referenced, because the pop_back below would leave a reference
        // dangling.
        const Frame top = stack_.back();
        switch (top.kind) {
            case FrameKind::EntryObject:
                // Only required fields are checked; optional fields that are left out keep their
                // defaults.
                for (std::size_t field = 0; field < ENTRY_REQUIRED; ++field) {
                    if ((top.seen & (1U << field)) == 0) {
                        return fail("missing field `" + std::string(ENTRY_KEYS[field]) + "`", consumed());
                    }
                }
                break;
            case FrameKind::EntryArray:
                // An array form may stop after the required fields, so 5 to 12 elements are
                // accepted; the message nevertheless states 12.
                if (top.count < ENTRY_REQUIRED) {
                    return fail("invalid length " + std::to_string(top.count) +
                                    ", expected struct ReferenceEntry with 12 elements",
                                consumed());
                }
                break;
            case FrameKind::ParameterObject:
                for (std::size_t field = 0; field < PARAMETER_REQUIRED; ++field) {
                    if ((top.seen & (1U << field)) == 0) {
                        return fail("missing field `" + std::string(PARAMETER_KEYS[field]) + "`", consumed());
                    }
                }
                break;
            case FrameKind::ParameterArray:
                if (top.count < PARAMETER_REQUIRED) {
                    return fail("invalid length " + std::to_string(top.count) +
                                    ", expected struct ReferenceParameter with 3 elements",
                                consumed());
                }
                break;
            case FrameKind::TextList:
            case FrameKind::ParameterList:
                break;
        }
        // Popped before value_done, so that the parent frame records the finished value.
        stack_.pop_back();
        if (top.kind == FrameKind::ParameterObject || top.kind == FrameKind::ParameterArray) {
            // Parameters are appended in the order they close; the ParameterList frame only counts
            // them.
            entry_.parameters.push_back(std::move(parameter_));
        }
        return value_done();
    }

    std::string_view text_;
    // Shared with the TrackingIterators; consumed() reads it.
    const char** furthest_;
    std::size_t nesting_budget_;
    std::vector<Frame> stack_;
    // Open containers in the value being skipped; zero when nothing is being skipped.
    std::size_t skip_depth_ = 0;
    // Set once the top-level value has closed.
    bool finished_ = false;
    ReferenceEntry entry_;
    // The parameter being read, appended to entry_ when its frame closes.
    ReferenceParameter parameter_;
    // Set by fail. Its presence tells a reported error apart from input that simply ran out.
    std::optional<std::string> error_;
};

// Exactly JSON's four white-space characters, so any other byte after the value counts as trailing
// characters.
bool is_json_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

namespace detail {

ReferenceParseResult read_reference_entry(std::string_view json, std::size_t nesting_budget) {
    // The JSON reader would skip a byte order mark; it is not JSON white space.
    if (json.starts_with("\xEF\xBB\xBF")) {
        return ReferenceParseError{
            "syntax error while parsing value - unexpected byte order mark; expected '[', '{', "
            "or a literal" +
            position_suffix(json, 3)};
    }
    // Starts at the text, so an error raised before any byte is read reports offset 0.
    const char* furthest = json.data();
    EntryReader reader(json, &furthest, nesting_budget);
    bool read = false;
    try {
        // Not strict: what follows the value is checked below, with our own message.
        read = Json::sax_parse(TrackingIterator(json.data(), &furthest),
                               TrackingIterator(json.data() + json.size(), &furthest), &reader,
                               Json::input_format_t::json, /*strict=*/false);
    } catch (const Json::exception& error) {
        // An exception escaping the reader is turned into the same error form, positioned at the
        // furthest byte read.
        reader.fail(reader_message(error.what()), static_cast<std::size_t>(furthest - json.data()));
    }
    // Stopping unfinished without a recorded error means the text ended inside the value.
    if (!read || !reader.finished()) {
        if (const auto& error = reader.error()) {
            return ReferenceParseError{*error};
        }
        return ReferenceParseError{"EOF while parsing a value" + position_suffix(json, json.size())};
    }
    for (auto at = static_cast<std::size_t>(furthest - json.data()); at < json.size(); ++at) {
        if (!is_json_white_space(json[at])) {
            return ReferenceParseError{"trailing characters" + position_suffix(json, at + 1)};
        }
    }
    return reader.take_entry();
}

}  // namespace detail

// The public entry point, using the budget that allows 127 nested containers.
ReferenceParseResult parse_reference_entry(std::string_view json) {
    return detail::read_reference_entry(json, detail::ENTRY_NESTING_BUDGET);
}

}  // namespace spice
