#include "lsp/json_writer.hpp"

#include "lsp/json_scan.hpp"
#include "utf8/utf8.hpp"

namespace net_vane::lsp {
namespace {

constexpr char HEX_DIGITS[] = "0123456789abcdef";

// The escape of a byte for which `is_string_stop` holds and which starts no multi-byte
// character.
void append_escape(std::string& out, unsigned char byte) {
    switch (byte) {
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        case '\b':
            out += "\\b";
            return;
        case '\f':
            out += "\\f";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        default:
            out += "\\u00";
            out += HEX_DIGITS[byte >> 4];
            out += HEX_DIGITS[byte & 0xF];
            return;
    }
}

}  // namespace

void JsonWriter::string(std::string_view text) {
    const std::size_t start = out_.size();
    out_ += '"';
    std::size_t pos = 0;
    for (;;) {
        const std::size_t stop = find_string_stop(text, pos);
        out_.append(text, pos, stop - pos);
        pos = stop;
        if (pos == text.size()) {
            break;
        }
        const auto byte = static_cast<unsigned char>(text[pos]);
        if (byte < 0x80) {
            append_escape(out_, byte);
            ++pos;
            continue;
        }
        const utf8::Sequence sequence = utf8::sequence_at(text, pos);
        if (!sequence.well_formed) {
            // Rare enough (a span cut inside a character) to leave to the library, whose way of
            // replacing broken sequences is the one the client has always seen.
            out_.resize(start);
            value(nlohmann::json(text));
            return;
        }
        out_.append(text, pos, sequence.length);
        pos += sequence.length;
    }
    out_ += '"';
}

void JsonWriter::value(const nlohmann::json& value) {
    out_ += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace net_vane::lsp
