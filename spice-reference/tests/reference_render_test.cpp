/*
 * Tests render_reference, which writes a ReferenceEntry as Markdown for a requested Dialect. The
 * output is a heading with the name and summary, a dialect line and a fenced syntax block, then an
 * optional parameter table, an example list and italic dialect notes. Each section is preceded by
 * a blank line. Most entries come from reference_store through lookup_reference, so these
 * expectations pin the stored data as well as the layout.
 */
#include <string>

#include <gtest/gtest.h>

#include "spice/reference_render.hpp"
#include "spice/reference_store.hpp"

namespace spice {
namespace {

// Looks up by dialect, element-or-directive flag and name. On a miss it records a failure and
// returns a static empty entry, so the returned reference stays valid and the comparison that
// follows fails visibly.
const ReferenceEntry& found(Dialect dialect, bool is_element, std::string_view name) {
    const ReferenceEntry* entry = lookup_reference(reference_store(), dialect, is_element, name);
    if (entry == nullptr) {
        ADD_FAILURE() << "no entry for " << name;
        static const ReferenceEntry NONE;
        return NONE;
    }
    return *entry;
}

// A parameter with no units renders as an empty cell "|  |". The heading joins name and summary
// with an em dash (U+2014).
TEST(RenderReference, ResistorForNgspice) {
    EXPECT_EQ(render_reference(found(Dialect::Ngspice, true, "R"), Dialect::Ngspice),
              "### `R` \u2014 Resistor\n"
              "\n"
              "**Dialect:** Ngspice\n"
              "\n"
              "```\n"
              "Rname n1 n2 value [params...]\n"
              "```\n"
              "\n"
              "| Parameter | Description | Units |\n"
              "|-----------|-------------|-------|\n"
              "| `n1` | Positive node. |  |\n"
              "| `n2` | Negative node. |  |\n"
              "| `value` | Resistance. | ohm |\n"
              "\n"
              "**Examples**\n"
              "- `R1 in out 1k`\n"
              "- `Rload out 0 50`\n");
}

// ".op" has no parameters, so the table and its leading blank line are left out entirely. The
// notes are compared against the stored text rather than a copy, wrapped in underscores.
TEST(RenderReference, SharedOperatingPointHasNoTableAndItalicNotes) {
    const ReferenceEntry& op = found(Dialect::Ltspice, false, ".op");
    ASSERT_TRUE(op.dialect_notes.has_value());
    EXPECT_EQ(render_reference(op, Dialect::Ltspice),
              "### `.op` \u2014 DC operating-point analysis\n"
              "\n"
              "**Dialect:** LTspice\n"
              "\n"
              "```\n"
              ".op\n"
              "```\n"
              "\n"
              "**Examples**\n"
              "- `.op`\n"
              "\n"
              "_" +
                  *op.dialect_notes + "_\n");
}

TEST(RenderReference, HspiceTransientInFull) {
    EXPECT_EQ(render_reference(found(Dialect::Hspice, false, ".tran"), Dialect::Hspice),
              "### `.tran` \u2014 Transient analysis (HSPICE)\n"
              "\n"
              "**Dialect:** HSPICE\n"
              "\n"
              "```\n"
              ".TRAN tstep tstop [tstart [tmax]] [UIC]\n"
              "```\n"
              "\n"
              "| Parameter | Description | Units |\n"
              "|-----------|-------------|-------|\n"
              "| `tstep` | Printing increment. | s |\n"
              "| `tstop` | Stop time. | s |\n"
              "| `tstart` | Optional start of printing. | s |\n"
              "| `tmax` | Optional maximum timestep. | s |\n"
              "| `UIC` | Use initial conditions. |  |\n"
              "\n"
              "**Examples**\n"
              "- `.TRAN 1p 10n`\n"
              "\n"
              "_HSPICE commonly uses uppercase directives; net-vane matches case-insensitively._\n");
}

// A "|" in a description is escaped as "\|" so it does not split the table cell. Inside a
// backticked parameter name it stays as is.
TEST(RenderReference, BarsAreEscapedInDescriptionsOnly) {
    const std::string dc = render_reference(found(Dialect::Hspice, false, ".dc"), Dialect::Hspice);
    EXPECT_NE(dc.find("| `type np` | Sweep type LIN\\|DEC\\|OCT\\|POI "), std::string::npos) << dc;

    const std::string measure = render_reference(found(Dialect::Hspice, false, ".measure"), Dialect::Hspice);
    EXPECT_NE(measure.find("| `TRAN|DC|AC` | "), std::string::npos) << measure;
    // The syntax block keeps its bars as well.
    EXPECT_NE(measure.find(".MEASURE {TRAN|DC|AC} name MAX|MIN|PP|AVG|RMS|INTEG …\n```\n"), std::string::npos);
}

// id, kind, seeAlso, diagnostics, since and deprecated never reach the output. Name, summary and
// units are inserted without escaping, e.g. ".x|y", "*Summary*" and "V|A". Each step adds one
// section and checks the whole text again.
TEST(RenderReference, OptionalSectionsAndUnrenderedFields) {
    ReferenceEntry entry;
    entry.id = "never.shown";
    entry.kind = "directive";
    entry.name = ".x|y";
    entry.summary = "*Summary*";
    entry.syntax = ".X a\n.X b";
    entry.see_also = {"never.shown.either"};
    entry.diagnostics = {"diag-text"};
    entry.since = "since-text";
    entry.deprecated = "deprecated-text";
    const std::string head = "### `.x|y` \u2014 *Summary*\n\n**Dialect:** Ngspice\n\n```\n.X a\n.X b\n```\n";
    EXPECT_EQ(render_reference(entry, Dialect::Ngspice), head);

    entry.parameters = {{"a|b", "One | two.", "V|A"}};
    const std::string table = head +
                              "\n| Parameter | Description | Units |\n"
                              "|-----------|-------------|-------|\n"
                              "| `a|b` | One \\| two. | V|A |\n";
    EXPECT_EQ(render_reference(entry, Dialect::Ngspice), table);

    entry.examples = {"line one\nline two"};
    // A multi-line example keeps its raw newline inside a single backtick span.
    const std::string examples = table + "\n**Examples**\n- `line one\nline two`\n";
    EXPECT_EQ(render_reference(entry, Dialect::Ngspice), examples);

    entry.dialect_notes = "";
    // Notes that are present but empty still produce a section, rendered as "__".
    EXPECT_EQ(render_reference(entry, Dialect::Ngspice), examples + "\n__\n");

    entry.parameters.clear();
    entry.examples = {"e"};
    entry.dialect_notes.reset();
    // With the parameters cleared, the examples follow the syntax block directly, with no leftover
    // table lines.
    EXPECT_EQ(render_reference(entry, Dialect::Ngspice), head + "\n**Examples**\n- `e`\n");
}

// The dialect line comes from the requested Dialect argument, so the entry found under HSPICE is
// labelled HSPICE.
TEST(RenderReference, DialectLineNamesTheRequestNotTheEntry) {
    const std::string ends = render_reference(found(Dialect::Hspice, false, ".ends"), Dialect::Hspice);
    EXPECT_NE(ends.find("\n**Dialect:** HSPICE\n\n"), std::string::npos);
}

}  // namespace
}  // namespace spice
