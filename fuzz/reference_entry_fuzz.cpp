// The entry reader never fails badly: any text gives an entry or an error message that ends
// with its position, the same text always gives the same result, and an entry written back
// as JSON, in the object form and in the array form, reads back as the same entry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "spice/reference_entry.hpp"

namespace {

using Json = nlohmann::json;

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

Json optional_text(const std::optional<std::string>& value) {
    return value ? Json(*value) : Json(nullptr);
}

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
    require_reads_back(entry, as_object(entry));
    require_reads_back(entry, as_array(entry));
    return 0;
}
