#pragma once

// One netlist statement turned into what it defines, closes or refers to. A statement is read
// from its own line; only the model or subcircuit of an M or X element is looked for on the
// "+" lines that follow it too, since that is where simulators find it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "spice/span.hpp"

namespace spice {

struct ModelRef {
    std::string name;
    Span span;
    friend bool operator==(const ModelRef&, const ModelRef&) = default;
};

namespace stmt {
struct Subckt {
    std::string name;
    Span name_span;
    friend bool operator==(const Subckt&, const Subckt&) = default;
};
struct Ends {
    std::optional<std::string> name;
    friend bool operator==(const Ends&, const Ends&) = default;
};
struct Model {
    std::string name;
    Span name_span;
    friend bool operator==(const Model&, const Model&) = default;
};
struct Param {
    std::string name;
    Span name_span;
    friend bool operator==(const Param&, const Param&) = default;
};
struct Instance {
    std::string name;
    Span name_span;
    std::optional<ModelRef> model_ref;
    friend bool operator==(const Instance&, const Instance&) = default;
};
struct Include {
    std::string path;
    Span path_span;
    friend bool operator==(const Include&, const Include&) = default;
};
struct LibInclude {
    std::string path;
    Span path_span;
    std::string section;
    Span section_span;
    friend bool operator==(const LibInclude&, const LibInclude&) = default;
};
struct LibSection {
    std::string name;
    Span name_span;
    friend bool operator==(const LibSection&, const LibSection&) = default;
};
struct EndLib {
    std::optional<std::string> name;
    friend bool operator==(const EndLib&, const EndLib&) = default;
};
struct Other {
    friend bool operator==(const Other&, const Other&) = default;
};
// One line of an `.if` / `.elseif` / `.else` / `.endif` chain: the branches exclude each other.
enum class ConditionalKind : std::uint8_t { If, ElseIf, Else, EndIf };
struct Conditional {
    ConditionalKind kind;
    friend bool operator==(const Conditional&, const Conditional&) = default;
};
}  // namespace stmt

// Tag order matters: index() is the statement's tag (Subckt 0 ... Other 9, Conditional 10).
using Statement = std::variant<stmt::Subckt, stmt::Ends, stmt::Model, stmt::Param, stmt::Instance, stmt::Include,
                               stmt::LibInclude, stmt::LibSection, stmt::EndLib, stmt::Other, stmt::Conditional>;

struct SpannedStatement {
    Span span;
    Statement statement;
    friend bool operator==(const SpannedStatement&, const SpannedStatement&) = default;
};

// Parses the line text[start, min(end, text.size())). Spans in the result index `text`. An M or
// X element line also reads the "+" lines directly after that line for its reference.
[[nodiscard]] Statement parse_statement(std::string_view text, std::size_t start, std::size_t end);

// The helpers below take tokens as views into `text` (never copies), so that a token's place
// in the document follows from its address. An empty view stands for "no token". A view they
// return points into the token given. Every function here is pure and reentrant.

// The `.lib` line read from its first two argument tokens.
[[nodiscard]] Statement parse_lib_directive(std::string_view text, std::string_view first, std::string_view second);
// The `.param` line read from its first argument token.
[[nodiscard]] Statement parse_param_directive(std::string_view text, std::string_view first);

// Drops one matching pair of surrounding double or single quotes; anything else is returned
// as is.
[[nodiscard]] std::string_view strip_quotes(std::string_view token) noexcept;
// Quoted with the same quote character at both ends, or containing a slash, a backslash or a
// dot.
[[nodiscard]] bool looks_like_path(std::string_view token) noexcept;

// Where `token` lies in `text`.
[[nodiscard]] Span token_span(std::string_view text, std::string_view token) noexcept;
// Where `token` lies in `text`, less the quotes that strip_quotes would remove.
[[nodiscard]] Span unquoted_token_span(std::string_view text, std::string_view token) noexcept;

}  // namespace spice
