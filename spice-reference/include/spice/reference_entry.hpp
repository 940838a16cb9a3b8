#pragma once

// The records of the reference documentation and the reader that builds one record from its
// JSON text.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace spice {

// One row of an entry's parameter table. `name` is the placeholder as the syntax writes it and
// may hold spaces, "|", "/", "=" and "…".
struct ReferenceParameter {
    std::string name;
    std::string description;
    std::optional<std::string> units;

    friend bool operator==(const ReferenceParameter&, const ReferenceParameter&) = default;
};

// Documentation of one dot directive (".tran") or one element letter ("C").
struct ReferenceEntry {
    std::string id;
    std::string kind;
    std::string name;
    std::string summary;
    std::string syntax;
    std::vector<ReferenceParameter> parameters;
    std::vector<std::string> examples;
    std::vector<std::string> see_also;
    std::vector<std::string> diagnostics;
    std::optional<std::string> since;
    std::optional<std::string> deprecated;
    std::optional<std::string> dialect_notes;

    friend bool operator==(const ReferenceEntry&, const ReferenceEntry&) = default;
};

// Why a text is not an entry; the message ends with " at line {} column {}".
struct ReferenceParseError {
    std::string message;

    friend bool operator==(const ReferenceParseError&, const ReferenceParseError&) = default;
};

using ReferenceParseResult = std::variant<ReferenceEntry, ReferenceParseError>;

// Reads exactly one entry, as a JSON object keyed by the camel-case field names or as a JSON
// array of the field values in order, followed by nothing but JSON white space. Any failure
// fails the whole text. Stateless and safe to call from any thread.
[[nodiscard]] ReferenceParseResult parse_reference_entry(std::string_view json);

}  // namespace spice
