// The entry reader never fails badly: any text gives an entry or an error message that ends
// with its position, the same text always gives the same result, an accepted text is JSON whose
// fields are the entry's, and an entry written back as JSON, in the object form and in the
// array form, reads back as the same entry.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "spice/reference_entry.hpp"

namespace {

using Json = nlohmann::json;

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

Json optional_text(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

Json as_object(const spice::ReferenceEntry& entry) {
    Json parameters = Json::array();
    for (const auto& parameter : entry.parameters) {
        Json row = {{"name", parameter.name}, {"description", parameter.description}};
        if (parameter.units) {
            row["units"] = *parameter.units;
        }
        parameters.push_back(std::move(row));
    }
    return {{"id", entry.id},
            {"kind", entry.kind},
            {"name", entry.name},
            {"summary", entry.summary},
            {"syntax", entry.syntax},
            {"parameters", std::move(parameters)},
            {"examples", entry.examples},
            {"seeAlso", entry.see_also},
            {"diagnostics", entry.diagnostics},
            {"since", optional_text(entry.since)},
            {"deprecated", optional_text(entry.deprecated)},
            {"dialectNotes", optional_text(entry.dialect_notes)}};
}

Json as_array(const spice::ReferenceEntry& entry) {
    Json parameters = Json::array();
    for (const auto& parameter : entry.parameters) {
        parameters.push_back(Json::array({parameter.name, parameter.description, optional_text(parameter.units)}));
    }
    return Json::array({entry.id, entry.kind, entry.name, entry.summary, entry.syntax, std::move(parameters),
                        entry.examples, entry.see_also, entry.diagnostics, optional_text(entry.since),
                        optional_text(entry.deprecated), optional_text(entry.dialect_notes)});
}

void require_reads_back(const spice::ReferenceEntry& entry, const Json& written) {
    // Every text of an entry came from JSON, so it is valid UTF-8 and dump() does not throw.
    const spice::ReferenceParseResult again = spice::parse_reference_entry(written.dump(2) + "\n");
    const auto* read = std::get_if<spice::ReferenceEntry>(&again);
    require(read != nullptr && *read == entry);
}

std::optional<std::string> optional_of(const Json& value) {
    return value.is_null() ? std::nullopt : std::optional<std::string>(value.get<std::string>());
}

// The entry that a text the reader accepted describes, read the plain way: the whole JSON value
// first, then the fields picked out of it by key or by place.
spice::ReferenceEntry entry_of(const Json& value) {
    constexpr std::array<const char*, 12> KEYS = {"id",          "kind",       "name",       "summary",
                                                  "syntax",      "parameters", "examples",   "seeAlso",
                                                  "diagnostics", "since",      "deprecated", "dialectNotes"};
    std::array<Json, 12> fields;
    for (std::size_t i = 0; i < KEYS.size(); ++i) {
        if (value.is_object() && value.contains(KEYS[i])) {
            fields[i] = value.at(KEYS[i]);
        } else if (value.is_array() && i < value.size()) {
            fields[i] = value.at(i);
        }
    }
    spice::ReferenceEntry entry;
    for (const auto& [field, text] : {std::pair{0, &entry.id}, std::pair{1, &entry.kind}, std::pair{2, &entry.name},
                                      std::pair{3, &entry.summary}, std::pair{4, &entry.syntax}}) {
        *text = fields[field].get<std::string>();
    }
    for (const Json& row : fields[5].is_null() ? Json::array() : fields[5]) {
        spice::ReferenceParameter parameter;
        if (row.is_object()) {
            parameter.name = row.at("name").get<std::string>();
            parameter.description = row.at("description").get<std::string>();
            parameter.units = row.contains("units") ? optional_of(row.at("units")) : std::nullopt;
        } else {
            parameter.name = row.at(0).get<std::string>();
            parameter.description = row.at(1).get<std::string>();
            parameter.units = row.size() > 2 ? optional_of(row.at(2)) : std::nullopt;
        }
        entry.parameters.push_back(std::move(parameter));
    }
    for (const auto& [field, list] :
         {std::pair{6, &entry.examples}, std::pair{7, &entry.see_also}, std::pair{8, &entry.diagnostics}}) {
        if (!fields[field].is_null()) {
            *list = fields[field].get<std::vector<std::string>>();
        }
    }
    entry.since = optional_of(fields[9]);
    entry.deprecated = optional_of(fields[10]);
    entry.dialect_notes = optional_of(fields[11]);
    return entry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const spice::ReferenceParseResult result = spice::parse_reference_entry(text);
    require(spice::parse_reference_entry(text) == result);

    if (const auto* error = std::get_if<spice::ReferenceParseError>(&result)) {
        const std::string_view message = error->message;
        const std::size_t at = message.rfind(" at line ");
        require(at != std::string_view::npos && message.find(" column ", at) != std::string_view::npos);
        return 0;
    }
    const auto& entry = std::get<spice::ReferenceEntry>(result);
    // Only JSON is accepted, and it means what it says. (The reader admits no repeated key, so
    // the plain reading, which keeps the last one, sees the same fields.)
    const Json value = Json::parse(text, nullptr, false);
    require(!value.is_discarded());
    require(entry_of(value) == entry);
    require_reads_back(entry, as_object(entry));
    require_reads_back(entry, as_array(entry));
    return 0;
}
