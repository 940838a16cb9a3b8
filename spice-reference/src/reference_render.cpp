/*
 * Renders a ReferenceEntry as Markdown: a heading with its name and summary, the dialect's display
 * name and the syntax in a fenced block. A parameter table, bulleted examples and italic dialect
 * notes follow, each only when present.
 */
#include "spice/reference_render.hpp"

namespace spice {
namespace {

// A bare | would end a Markdown table cell, so each one gets a backslash before it: "a|b" becomes
// "a\|b".
void append_escaping_bars(std::string& out, std::string_view text) {
    for (const char c : text) {
        if (c == '|') {
            out += '\\';
        }
        out += c;
    }
}

}  // namespace

std::string render_reference(const ReferenceEntry& entry, Dialect dialect) {
    std::string out;
    out += "### `" + entry.name + "` \u2014 " + entry.summary + "\n\n";
    out += "**Dialect:** ";
    out += dialect_display_name(dialect);
    out += "\n\n";
    out += "```\n" + entry.syntax + "\n```\n";
    if (!entry.parameters.empty()) {
        out += "\n| Parameter | Description | Units |\n";
        out += "|-----------|-------------|-------|\n";
        for (const ReferenceParameter& parameter : entry.parameters) {
            out += "| `" + parameter.name + "` | ";
            append_escaping_bars(out, parameter.description);
            // A parameter without units gets an empty cell.
            out += " | " + parameter.units.value_or("") + " |\n";
        }
    }
    if (!entry.examples.empty()) {
        out += "\n**Examples**\n";
        for (const std::string& example : entry.examples) {
            out += "- `" + example + "`\n";
        }
    }
    if (entry.dialect_notes) {
        out += "\n_" + *entry.dialect_notes + "_\n";
    }
    return out;
}

}  // namespace spice
