/*
 * Checks the embedded reference entries against a hand-written listing and the house layout.
 * expected_rows holds one Row per entry, in the same order as EMBEDDED_ENTRIES. Each test parses
 * the texts through parsed, which records a failure and yields an empty entry instead of stopping
 * the test. The tests compare fields and counts, check that seeAlso links resolve to existing ids
 * and compare two entries in full. They also inspect the raw text for key order, indentation,
 * escapes, non-ASCII characters and the letter case of directives.
 */
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "spice/embedded_entries.hpp"
#include "spice/reference_entry.hpp"

namespace spice {
namespace {

// A parameter as the listing states it. Its description is only required to end in a period.
struct Param {
    Param(std::string_view name_, std::optional<std::string_view> units_ = std::nullopt) : name(name_), units(units_) {}
    std::string_view name;
    std::optional<std::string_view> units;
};

// What every embedded entry must say; descriptions, example texts and notes are free.
struct Row {
    std::string_view dialect;
    std::string_view kind;
    std::string_view name;
    std::string_view summary;
    std::string_view syntax;
    std::vector<Param> parameters;
    // Only the number of examples is fixed.
    std::size_t examples;
    std::vector<std::string_view> see_also;
    // Whether dialectNotes must be present.
    bool notes;
};

// Short names keep the listing's rows compact; the strings are the dialect and kind texts as the
// entries carry them.
constexpr std::string_view H = "hspice";
constexpr std::string_view S = "shared";
constexpr std::string_view DIR = "directive";
constexpr std::string_view EL = "element";
constexpr bool NOTES = true;
constexpr bool NO_NOTES = false;

// Order matters: EveryRowMatchesItsListing compares rows with EMBEDDED_ENTRIES by index, and
// TransientAndResistorWordForWord relies on the same order for indexes 18 and 35.
const std::vector<Row>& expected_rows() {
    // Wrapped by hand: each entry starts a line, its fields in the order of Row.
    // clang-format off
    static const std::vector<Row> ROWS = {
        {H, DIR, ".ac", "AC frequency analysis (HSPICE)",
         ".AC type np fstart fstop\n.AC type np fstart fstop SWEEP var type2 np2 start stop\n.AC DATA=datanm",
         {{"type"}, {"np"}, {"fstart / fstop", "Hz"}, {"SWEEP …"}, {"DATA=datanm"}}, 3,
         {"hspice.directive.data", "hspice.directive.noise"}, NOTES},
        {H, DIR, ".alter", "Rerun simulation with alternate parameters or analyses (HSPICE)",
         ".ALTER [title_string]", {{"title_string"}}, 1,
         {"hspice.directive.data", "hspice.directive.lib", "hspice.directive.param"}, NOTES},
        {H, DIR, ".data", "Define a named data table for data-driven sweeps (HSPICE)",
         ".DATA datanm pnam1 [pnam2 ...]\npval1 [pval2 ...]\n...\n.ENDDATA",
         {{"datanm"}, {"pnam"}, {"pval"}}, 3,
         {"hspice.directive.dc", "shared.directive.param", "hspice.directive.tran"}, NOTES},
        {H, DIR, ".dc", "DC analysis and sweeps (HSPICE)",
         ".DC var1 start1 stop1 incr1\n.DC var1 START=start1 STOP=stop1 STEP=incr1\n"
         ".DC var1 start1 stop1 incr1 [SWEEP] var2 start2 stop2 incr2\n"
         ".DC var1 type np start1 stop1\n.DC DATA=datanm\n.DC MONTE=val",
         {{"var1"}, {"start1 / stop1 / incr1"}, {"type np"}, {"SWEEP var2 …"}, {"DATA=datanm"},
          {"MONTE=val"}},
         5, {"hspice.directive.data", "shared.directive.op", "hspice.directive.print"}, NOTES},
        {H, DIR, ".end", "Terminate the netlist (HSPICE)", ".END [comment]", {{"comment"}}, 2, {},
         NOTES},
        {H, DIR, ".ic", "Force initial node voltages (HSPICE)",
         ".IC V(node)=value [V(node2)=value2 ...]", {{"V(node)", "V"}}, 2,
         {"hspice.directive.nodeset", "hspice.directive.tran"}, NOTES},
        {H, DIR, ".include", "Include an external file (HSPICE)", ".INCLUDE 'filename'",
         {{"filename"}}, 2, {"hspice.directive.lib"}, NOTES},
        {H, DIR, ".lib", "Call a named library section (HSPICE)", ".LIB 'filename' entryname",
         {{"filename"}, {"entryname"}}, 2,
         {"hspice.directive.include", "shared.directive.model"}, NOTES},
        {H, DIR, ".measure", "Measure delay, rise/fall, extrema, and other results (HSPICE)",
         ".MEASURE {TRAN|DC|AC} name TRIG … TARG …\n"
         ".MEASURE {TRAN|DC|AC} name MAX|MIN|PP|AVG|RMS|INTEG …",
         {{"TRAN|DC|AC"}, {"name"}, {"TRIG / TARG"}}, 3,
         {"hspice.directive.tran", "hspice.directive.print", "hspice.directive.probe"}, NOTES},
        {H, DIR, ".nodeset", "Suggest initial guesses for DC convergence (HSPICE)",
         ".NODESET V(node)=value [V(node2)=value2 ...]", {{"V(node)", "V"}}, 2,
         {"hspice.directive.ic", "hspice.directive.op"}, NOTES},
        {H, DIR, ".noise", "Noise analysis paired with .AC (HSPICE)",
         ".NOISE outvar srcnam [interval]", {{"outvar"}, {"srcnam"}, {"interval"}}, 2,
         {"hspice.directive.ac"}, NOTES},
        {H, DIR, ".op", "DC operating-point report (HSPICE)", ".OP [format [time ...]]",
         {{"format"}, {"time", "s"}}, 3,
         {"hspice.directive.dc", "hspice.directive.ic", "hspice.directive.nodeset"}, NOTES},
        {H, DIR, ".option", "Set HSPICE simulation options",
         ".OPTION keyword=value [keyword=value ...]", {{"keyword"}}, 2, {}, NOTES},
        {H, DIR, ".param", "Define parameters and expressions (HSPICE)",
         ".PARAM name=value [name2=value2 ...]", {{"name"}, {"value"}}, 3,
         {"hspice.directive.data", "hspice.directive.alter"}, NOTES},
        {H, DIR, ".print", "Print tabulated analysis results (HSPICE)",
         ".PRINT {DC|TRAN|AC} ov1 [ov2 ...]", {{"DC|TRAN|AC"}, {"ov"}}, 2,
         {"hspice.directive.probe", "hspice.directive.measure"}, NO_NOTES},
        {H, DIR, ".probe", "Select waveforms saved for post-processing (HSPICE)",
         ".PROBE {DC|TRAN|AC} ov1 [ov2 ...]", {{"DC|TRAN|AC"}, {"ov"}}, 2,
         {"hspice.directive.print", "hspice.directive.option"}, NOTES},
        {H, DIR, ".temp", "Set simulation temperature(s) (HSPICE)", ".TEMP t1 [t2 ...]",
         {{"t1", "°C"}}, 2, {"hspice.directive.dc", "hspice.directive.option"}, NOTES},
        {H, DIR, ".tf", "DC small-signal transfer function (HSPICE)", ".TF outvar srcnam",
         {{"outvar"}, {"srcnam"}}, 2, {"hspice.directive.op", "hspice.directive.dc"}, NOTES},
        {H, DIR, ".tran", "Transient analysis (HSPICE)", ".TRAN tstep tstop [tstart [tmax]] [UIC]",
         {{"tstep", "s"}, {"tstop", "s"}, {"tstart", "s"}, {"tmax", "s"}, {"UIC"}}, 1, {}, NOTES},
        {"ltspice", DIR, ".tran", "Transient analysis (LTspice)",
         ".tran <Tstep> <Tstop> [Tstart [dTmax]] [modifiers]", {{"Tstep", "s"}, {"Tstop", "s"}},
         1, {}, NOTES},
        {"ngspice", DIR, ".tran", "Transient analysis (Ngspice)",
         ".tran tstep tstop [tstart [tmax]] [UIC]",
         {{"tstep", "s"}, {"tstop", "s"}, {"tstart", "s"}, {"tmax", "s"}, {"UIC"}}, 2, {}, NOTES},
        {S, DIR, ".ac", "Small-signal AC frequency analysis", ".ac {LIN|DEC|OCT} np fstart fstop",
         {{"LIN|DEC|OCT"}, {"np"}, {"fstart", "Hz"}, {"fstop", "Hz"}}, 2, {}, NO_NOTES},
        {S, DIR, ".dc", "DC sweep analysis", ".dc srcname start stop step",
         {{"srcname"}, {"start"}, {"stop"}, {"step"}}, 2, {}, NO_NOTES},
        {S, DIR, ".end", "End of netlist", ".end [comment]", {{"comment"}}, 2, {}, NO_NOTES},
        {S, DIR, ".ends", "End a subcircuit definition", ".ends [name]", {{"name"}}, 2,
         {"shared.directive.subckt"}, NO_NOTES},
        {S, DIR, ".ic", "Set initial node voltages", ".ic V(node)=value [V(node2)=value2 ...]",
         {{"V(node)", "V"}}, 2, {}, NO_NOTES},
        {S, DIR, ".include", "Include another netlist file", ".include 'filename'", {{"filename"}},
         2, {"shared.directive.model"}, NO_NOTES},
        {S, DIR, ".model", "Define a device model", ".model mname type (param=value ...)",
         {{"mname"}, {"type"}}, 1, {}, NO_NOTES},
        {S, DIR, ".op", "DC operating-point analysis", ".op", {}, 1, {}, NOTES},
        {S, DIR, ".param", "Define a named parameter", ".param name=value [name2=value2 ...]",
         {{"name"}, {"value"}}, 2, {}, NO_NOTES},
        {S, DIR, ".print", "Print analysis results as a table", ".print {DC|TRAN|AC} ov1 [ov2 ...]",
         {{"DC|TRAN|AC"}, {"ov"}}, 2, {}, NO_NOTES},
        {S, DIR, ".subckt", "Begin a subcircuit definition",
         ".subckt name n1 [n2 ...] [params: p=val ...]", {{"name"}, {"n1..."}}, 2,
         {"shared.directive.ends"}, NO_NOTES},
        {S, DIR, ".temp", "Set circuit temperature(s)", ".temp t1 [t2 ...]", {{"t1", "°C"}}, 2, {},
         NO_NOTES},
        {S, DIR, ".tran", "Transient analysis", ".tran tstep tstop [tstart [tmax]] [UIC]",
         {{"tstep", "s"}, {"tstop", "s"}, {"tstart", "s"}, {"tmax", "s"}, {"UIC"}}, 2, {},
         NO_NOTES},
        {S, EL, "C", "Capacitor", "Cname n1 n2 value [params...]",
         {{"n1"}, {"n2"}, {"value", "F"}}, 1, {}, NO_NOTES},
        {S, EL, "R", "Resistor", "Rname n1 n2 value [params...]",
         {{"n1"}, {"n2"}, {"value", "ohm"}}, 2, {}, NO_NOTES},
        {S, EL, "X", "Subcircuit instance", "Xname n1 [n2 ...] subckt_name [params...]",
         {{"n1..."}, {"subckt_name"}}, 1, {}, NO_NOTES},
    };
    // clang-format on
    return ROWS;
}

// An entry that fails to parse is reported as a non-fatal failure naming its row and becomes a
// default entry, so the checks that follow still run and fail visibly on its empty fields.
ReferenceEntry parsed(const EmbeddedEntry& row) {
    ReferenceParseResult result = parse_reference_entry(row.json);
    if (const auto* error = std::get_if<ReferenceParseError>(&result)) {
        ADD_FAILURE() << row.dialect << "/" << row.name << ": " << error->message;
        return {};
    }
    return std::get<ReferenceEntry>(std::move(result));
}

// The id an entry must carry: dialect, kind and name joined by dots, with a leading dot dropped.
// So (hspice, directive, .tran) gives hspice.directive.tran, and (shared, element, R) gives
// shared.element.R.
std::string row_id(std::string_view dialect, std::string_view kind, std::string_view name) {
    const std::string_view stem = name.starts_with('.') ? name.substr(1) : name;
    return std::string(dialect) + "." + std::string(kind) + "." + std::string(stem);
}

TEST(EmbeddedEntries, EveryRowMatchesItsListing) {
    const auto& rows = expected_rows();
    // A fatal assertion, so the indexed loop below never reads past either list.
    ASSERT_EQ(rows.size(), EMBEDDED_ENTRIES.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& want = rows[i];
        const EmbeddedEntry& row = EMBEDDED_ENTRIES[i];
        // Rows are numbered from 1 in the trace.
        SCOPED_TRACE("row " + std::to_string(i + 1) + " " + std::string(want.dialect) + " " + std::string(want.name));
        EXPECT_EQ(row.dialect, want.dialect);
        EXPECT_EQ(row.kind, want.kind);
        EXPECT_EQ(row.name, want.name);

        const ReferenceEntry entry = parsed(row);
        EXPECT_EQ(entry.id, row_id(want.dialect, want.kind, want.name));
        EXPECT_EQ(entry.kind, want.kind);
        EXPECT_EQ(entry.name, want.name);
        EXPECT_EQ(entry.summary, want.summary);
        EXPECT_EQ(entry.syntax, want.syntax);
        // Fatal so that the loop below can index entry.parameters safely; a mismatched count ends
        // the whole test.
        ASSERT_EQ(entry.parameters.size(), want.parameters.size());
        for (std::size_t p = 0; p < want.parameters.size(); ++p) {
            const ReferenceParameter& parameter = entry.parameters[p];
            EXPECT_EQ(parameter.name, want.parameters[p].name);
            EXPECT_EQ(parameter.units, want.parameters[p].units) << parameter.name;
            // One sentence, written out.
            EXPECT_TRUE(parameter.description.ends_with('.')) << parameter.description;
        }
        EXPECT_EQ(entry.examples.size(), want.examples);
        EXPECT_EQ(entry.see_also, std::vector<std::string>(want.see_also.begin(), want.see_also.end()));
        EXPECT_EQ(entry.dialect_notes.has_value(), want.notes);
        // No embedded entry uses diagnostics, since or deprecated.
        EXPECT_TRUE(entry.diagnostics.empty());
        EXPECT_FALSE(entry.since.has_value());
        EXPECT_FALSE(entry.deprecated.has_value());
    }
}

// Ids must be unique, which holds when the set is as large as the list, and every seeAlso target
// must be one of them. A link across dialects therefore carries the target's own prefix, as in
// hspice .data naming shared.directive.param.
TEST(EmbeddedEntries, SeeAlsoNamesExistingEntries) {
    std::set<std::string> ids;
    std::vector<ReferenceEntry> entries;
    for (const EmbeddedEntry& row : EMBEDDED_ENTRIES) {
        entries.push_back(parsed(row));
        ids.insert(entries.back().id);
    }
    EXPECT_EQ(ids.size(), EMBEDDED_ENTRIES.size());
    for (const ReferenceEntry& entry : entries) {
        for (const std::string& target : entry.see_also) {
            EXPECT_TRUE(ids.contains(target)) << entry.id << " -> " << target;
        }
    }
}

// Whole-entry equality, including descriptions and example texts. The parameter initialisers give
// name, description and units in that order.
TEST(EmbeddedEntries, TransientAndResistorWordForWord) {
    ReferenceEntry tran;
    tran.id = "hspice.directive.tran";
    tran.kind = "directive";
    tran.name = ".tran";
    tran.summary = "Transient analysis (HSPICE)";
    tran.syntax = ".TRAN tstep tstop [tstart [tmax]] [UIC]";
    tran.parameters = {{"tstep", "Printing increment.", "s"},
                       {"tstop", "Stop time.", "s"},
                       {"tstart", "Optional start of printing.", "s"},
                       {"tmax", "Optional maximum timestep.", "s"},
                       {"UIC", "Use initial conditions.", std::nullopt}};
    tran.examples = {".TRAN 1p 10n"};
    tran.dialect_notes = "HSPICE commonly uses uppercase directives; net-vane matches case-insensitively.";
    // Index 18 is the HSPICE .tran row of expected_rows, the order the first test holds
    // EMBEDDED_ENTRIES to.
    EXPECT_EQ(parsed(EMBEDDED_ENTRIES[18]), tran);

    ReferenceEntry resistor;
    resistor.id = "shared.element.R";
    resistor.kind = "element";
    resistor.name = "R";
    resistor.summary = "Resistor";
    resistor.syntax = "Rname n1 n2 value [params...]";
    resistor.parameters = {{"n1", "Positive node.", std::nullopt},
                           {"n2", "Negative node.", std::nullopt},
                           {"value", "Resistance.", "ohm"}};
    resistor.examples = {"R1 in out 1k", "Rload out 0 50"};
    // Index 35 is the shared R row. It has no notes, so dialect_notes must be empty.
    EXPECT_EQ(parsed(EMBEDDED_ENTRIES[35]), resistor);
}

// Lines of the text that open a top-level key: two spaces, then the key in quotes.
std::vector<std::string> top_level_keys(std::string_view json) {
    std::vector<std::string> keys;
    std::size_t start = 0;
    while (start < json.size()) {
        std::size_t end = json.find('\n', start);
        if (end == std::string_view::npos) {
            end = json.size();
        }
        const std::string_view line = json.substr(start, end - start);
        // Nested keys are indented by four or more spaces, so their third character is a space and
        // they do not match.
        if (line.starts_with("  \"")) {
            // The key runs from just after the opening quote at offset 2 up to the next quote.
            const std::size_t close = line.find('"', 3);
            keys.emplace_back(line.substr(3, close - 3));
        }
        // Skips past the newline; after the last line, start reaches or passes the size and the
        // loop ends.
        start = end + 1;
    }
    return keys;
}

// Keys must appear in this order. seeAlso and dialectNotes are left out when empty or absent,
// parameters and examples always appear, even as empty arrays, and diagnostics, since and
// deprecated never appear.
TEST(EmbeddedEntries, TextsKeepTheHouseLayout) {
    const std::vector<std::string> order = {"id",         "kind",     "name",    "summary",     "syntax",
                                            "parameters", "examples", "seeAlso", "dialectNotes"};
    for (const EmbeddedEntry& row : EMBEDDED_ENTRIES) {
        SCOPED_TRACE(std::string(row.dialect) + " " + std::string(row.name));
        const std::string_view json = row.json;
        // Every text starts with the id key on its own indented line and ends with the closing
        // brace and a newline.
        EXPECT_TRUE(json.starts_with("{\n  \"id\": \""));
        EXPECT_TRUE(json.ends_with("\n}\n"));

        const std::vector<std::string> keys = top_level_keys(json);
        std::vector<std::string> expected;
        const ReferenceEntry entry = parsed(row);
        for (const std::string& key : order) {
            const bool present = (key != "seeAlso" || !entry.see_also.empty()) &&
                                 (key != "dialectNotes" || entry.dialect_notes.has_value());
            if (present) {
                expected.push_back(key);
            }
        }
        EXPECT_EQ(keys, expected);

        // Two-space indentation throughout.
        std::size_t line_start = 0;
        while (line_start < json.size()) {
            // Counts the leading spaces of each line; an empty line counts as 0 and passes.
            const std::size_t indent = json.find_first_not_of(' ', line_start) - line_start;
            EXPECT_EQ(indent % 2, 0U) << json.substr(line_start, 40);
            line_start = json.find('\n', line_start) + 1;
        }

        // \n is the only escape; "…", "—" and "°" are the only characters beyond ASCII.
        for (std::size_t at = json.find('\\'); at != std::string_view::npos; at = json.find('\\', at + 2)) {
            // Each backslash is checked as a pair, and the search resumes after the pair, so every
            // backslash in the text must begin \n.
            EXPECT_EQ(json.substr(at, 2), "\\n");
        }
        std::string rest(json);
        // The allowed characters are removed from a copy, after which every remaining byte must be
        // ASCII.
        for (const std::string_view allowed : {"…", "—", "°"}) {
            for (auto at = rest.find(allowed); at != std::string::npos; at = rest.find(allowed)) {
                rest.erase(at, allowed.size());
            }
        }
        EXPECT_TRUE(std::all_of(rest.begin(), rest.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
    }
}

// The directive word in the syntax and in each example must be uppercase in HSPICE entries and
// lowercase in every other dialect. Shared entries must not name any of the three simulators.
TEST(EmbeddedEntries, DirectiveCaseFollowsTheDialect) {
    for (const EmbeddedEntry& row : EMBEDDED_ENTRIES) {
        if (row.kind != "directive") {
            continue;
        }
        const ReferenceEntry entry = parsed(row);
        const bool upper = row.dialect == "hspice";
        const auto check = [&](std::string_view text) {
            // The first word ends at a space or newline, or at the end of the text when there is
            // neither; for .op the word is the whole syntax.
            const std::size_t end = std::min(text.find(' '), text.find('\n'));
            const std::string_view word = text.substr(0, end);
            const std::string folded = [&] {
                std::string out(word);
                for (char& c : out) {
                    // Folding the word and comparing it with itself catches any letter in the
                    // wrong case: ".Tran" in an HSPICE row folds to ".TRAN" and fails.
                    c = upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c)))
                              : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                }
                return out;
            }();
            EXPECT_EQ(word, folded) << row.dialect << " " << text;
        };
        check(entry.syntax);
        for (const std::string& example : entry.examples) {
            check(example);
        }
        if (row.dialect == "shared") {
            const std::string all = std::string(row.json);
            // Searched in the raw JSON, so ids, notes and descriptions count as well.
            for (const std::string_view simulator : {"HSPICE", "Ngspice", "LTspice"}) {
                EXPECT_EQ(all.find(simulator), std::string::npos) << row.name;
            }
        }
    }
}

}  // namespace
}  // namespace spice
