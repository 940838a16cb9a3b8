/*
 * Tests for parse_reference_entry, which turns JSON text into either a ReferenceEntry or a
 * ReferenceParseError whose message ends with "at line L column C". The helpers build inputs from
 * the five required keys and unwrap the result variant into an error message or an entry. The
 * cases cover the object form with all keys, absent and null optional keys, unknown keys skipped
 * at any depth, and the positional array forms. They also pin exact structural, type and syntax
 * error messages with their positions, and the nesting budget of detail::read_reference_entry.
 */
#include <string>
#include <string_view>
#include <variant>

#include <gtest/gtest.h>

#include "entry_reader.hpp"
#include "spice/reference_entry.hpp"

namespace spice {
namespace {

// The five required keys, to be completed by each case.
constexpr std::string_view REQUIRED = R"("id": "i", "kind": "directive", "name": ".x", "summary": "s", "syntax": ".X")";

// Gives "{REQUIRED}" when extra is empty, so no dangling comma appears, and "{REQUIRED, extra}"
// otherwise. REQUIRED is 76 characters, so with_required("") is 78 characters, and anything
// appended after it starts at column 79.
std::string with_required(std::string_view extra) {
    std::string text = "{" + std::string(REQUIRED);
    if (!extra.empty()) {
        text += ", " + std::string(extra);
    }
    return text + "}";
}

// Returns the sentinel "<parsed>" on success, so an expected error that never happens shows up as
// a readable mismatch instead of a crash.
std::string error_of(std::string_view json) {
    const ReferenceParseResult result = parse_reference_entry(json);
    if (const auto* error = std::get_if<ReferenceParseError>(&result)) {
        return error->message;
    }
    return "<parsed>";
}

// On an unexpected error it records a non-fatal failure naming the message and the input, then
// returns a default entry so the calling test keeps running; on success the entry is taken out of
// the moved variant.
ReferenceEntry entry_of(std::string_view json) {
    ReferenceParseResult result = parse_reference_entry(json);
    if (const auto* error = std::get_if<ReferenceParseError>(&result)) {
        ADD_FAILURE() << "unexpected error: " << error->message << "\nfor: " << json;
        return {};
    }
    return std::get<ReferenceEntry>(std::move(result));
}

// Keys appear in an unsorted order, and the camelCase keys seeAlso and dialectNotes land in the
// snake_case fields. Parameters mix the object form with a two-element array form; both the
// missing third element and an explicit null leave units empty.
TEST(EntryReader, ObjectWithEveryKeyFillsEveryField) {
    const ReferenceEntry entry = entry_of(R"({
  "dialectNotes": "notes",
  "id": "hspice.directive.ac",
  "kind": "directive",
  "name": ".ac",
  "summary": "AC analysis",
  "syntax": ".AC type np\n.AC DATA=d",
  "parameters": [{"name": "fstart / fstop", "description": "Range |a|.", "units": "Hz"},
                 ["np", "Points."], {"units": null, "description": "D.", "name": "n"}],
  "examples": [".AC DEC 10 1 1G", "a\nb"],
  "seeAlso": ["shared.directive.ac"],
  "diagnostics": ["d1", "d2"],
  "since": "0.1",
  "deprecated": "never"
})");
    ReferenceEntry expected;
    expected.id = "hspice.directive.ac";
    expected.kind = "directive";
    expected.name = ".ac";
    expected.summary = "AC analysis";
    expected.syntax = ".AC type np\n.AC DATA=d";
    // The second parameter shows that the array form may omit its trailing units element.
    expected.parameters = {
        {"fstart / fstop", "Range |a|.", "Hz"}, {"np", "Points.", std::nullopt}, {"n", "D.", std::nullopt}};
    expected.examples = {".AC DEC 10 1 1G", "a\nb"};
    expected.see_also = {"shared.directive.ac"};
    expected.diagnostics = {"d1", "d2"};
    expected.since = "0.1";
    expected.deprecated = "never";
    expected.dialect_notes = "notes";
    EXPECT_EQ(entry, expected);
}

// An absent key and an explicit null give the same result for the optional text fields. For the
// list fields, only absence is tried, because a null list is a type error (see "null parameters"
// below).
TEST(EntryReader, AbsentAndNullOptionalKeysTakeDefaults) {
    for (const std::string& text :
         {with_required(""), with_required(R"("since": null, "deprecated": null, "dialectNotes": null)")}) {
        const ReferenceEntry entry = entry_of(text);
        EXPECT_EQ(entry.id, "i");
        EXPECT_EQ(entry.syntax, ".X");
        EXPECT_TRUE(entry.parameters.empty());
        EXPECT_TRUE(entry.examples.empty());
        EXPECT_TRUE(entry.see_also.empty());
        EXPECT_TRUE(entry.diagnostics.empty());
        EXPECT_FALSE(entry.since.has_value());
        EXPECT_FALSE(entry.deprecated.has_value());
        EXPECT_FALSE(entry.dialect_notes.has_value());
    }
}

// Keys are matched exactly, so "ID" is skipped as unknown and does not replace "i". The "id"
// inside a parameter's unknown "extra" object is skipped with it and does not touch the entry.
TEST(EntryReader, ExtraKeysAreSkippedWhateverTheirValue) {
    const ReferenceEntry entry =
        entry_of(with_required(R"("tags": [1, 2.5, true, null, {"a": [[]]}], "ID": "other",)"
                               R"( "parameters": [{"name": "n", "description": "d", "extra": {"id": 1}}])"));
    EXPECT_EQ(entry.id, "i");
    ASSERT_EQ(entry.parameters.size(), 1U);
    EXPECT_EQ(entry.parameters[0].name, "n");

    // Skipping counts brackets instead of recursing, so depth costs nothing there.
    const std::string deep(100000, '[');
    const std::string deep_close(100000, ']');
    // Each input nests 100000 levels, far above the budget of 128, yet it parses both at the top
    // level and inside a parameter object.
    EXPECT_EQ(entry_of(with_required("\"deep\": " + deep + deep_close)).id, "i");
    EXPECT_EQ(entry_of(with_required("\"parameters\": [{\"name\": \"n\", \"description\": \"d\", "
                                     "\"x\": " +
                                     deep + deep_close + "}]"))
                  .parameters.size(),
              1U);
}

// Space, tab, CR and LF are accepted before and after the single top-level value.
TEST(EntryReader, WhiteSpaceAroundTheValueIsAllowed) {
    EXPECT_EQ(entry_of(" \t\r\n" + with_required("") + " \t\r\n\n").id, "i");
}

// The array form is positional, in field order: id, kind, name, summary, syntax, parameters,
// examples, seeAlso, diagnostics, since, deprecated, dialectNotes. Five elements are the minimum,
// and any trailing elements may be left out.
TEST(EntryReader, ArrayForms) {
    const ReferenceEntry five = entry_of(R"(["i", "k", "n", "s", "x"])");
    EXPECT_EQ(five.id, "i");
    EXPECT_EQ(five.kind, "k");
    EXPECT_EQ(five.name, "n");
    EXPECT_EQ(five.summary, "s");
    EXPECT_EQ(five.syntax, "x");
    EXPECT_TRUE(five.parameters.empty());
    EXPECT_FALSE(five.dialect_notes.has_value());

    const ReferenceEntry twelve =
        entry_of(R"(["i", "k", "n", "s", "x", [["p", "d", "V"], {"name": "q", "description": "e"}],)"
                 R"( ["ex"], ["see"], ["diag"], "since", null, "notes"])");
    // Within an array-form entry, parameters may still be written as three-element arrays or as
    // objects.
    EXPECT_EQ(twelve.parameters, (std::vector<ReferenceParameter>{{"p", "d", "V"}, {"q", "e", std::nullopt}}));
    EXPECT_EQ(twelve.examples, std::vector<std::string>{"ex"});
    EXPECT_EQ(twelve.see_also, std::vector<std::string>{"see"});
    EXPECT_EQ(twelve.diagnostics, std::vector<std::string>{"diag"});
    EXPECT_EQ(twelve.since, "since");
    EXPECT_FALSE(twelve.deprecated.has_value());
    EXPECT_EQ(twelve.dialect_notes, "notes");

    // Seven elements fill up to examples. The empty sixth element gives no parameters, and seeAlso
    // falls back to its default.
    const ReferenceEntry seven = entry_of(R"(["i", "k", "n", "s", "x", [], ["a", "b"]])");
    EXPECT_EQ(seven.examples, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(seven.see_also.empty());
}

// One expected failure: what labels the case in failure output, json is the input, and message is
// the exact full error text.
struct ErrorCase {
    const char* what;
    std::string json;
    std::string message;
};

// Uses EXPECT rather than ASSERT, so every case runs even after one fails.
void expect_errors(const std::vector<ErrorCase>& cases) {
    for (const ErrorCase& c : cases) {
        EXPECT_EQ(error_of(c.json), c.message) << c.what << "\n" << c.json;
    }
}

// Only whitespace may follow the value. A missing field is reported at the object's closing brace
// and names the first missing field in field order: "missing syntax" ends at column 53, its final
// '}'. Duplicates fail even when the values are equal or null. Short arrays report their length at
// the closing bracket. A surplus element is reported at its last character: column 67 is the
// closing quote of "extra".
TEST(EntryReader, StructuralErrors) {
    expect_errors({
        {"second object after the value", with_required("") + "\n{}", "trailing characters at line 2 column 1"},
        {"garbage after the value", with_required("") + "  x", "trailing characters at line 1 column 81"},
        {"missing syntax", R"({"id": "i", "kind": "k", "name": "n", "summary": "s"})",
         "missing field `syntax` at line 1 column 53"},
        {"first missing key in field order", R"({"syntax": "x", "summary": "s"})",
         "missing field `id` at line 1 column 31"},
        {"ID is not id", R"({"ID": "i", "kind": "k", "name": "n", "summary": "s", "syntax": "x"})",
         "missing field `id` at line 1 column 68"},
        {"name twice, equal values", with_required(R"("name": ".x")"), "duplicate field `name` at line 1 column 85"},
        {"optional key twice", with_required(R"("since": null, "since": null)"),
         "duplicate field `since` at line 1 column 101"},
        {"parameter without description", with_required(R"("parameters": [{"name": "n"}])"),
         "missing field `description` at line 1 column 107"},
        {"parameter key twice", with_required(R"("parameters": [{"units": "V", "units": "V"}])"),
         "duplicate field `units` at line 1 column 116"},
        {"four strings", R"(["i", "k", "n", "s"])",
         "invalid length 4, expected struct ReferenceEntry with 12 elements at line 1 column 20"},
        {"empty array", "[]", "invalid length 0, expected struct ReferenceEntry with 12 elements at line 1 column 2"},
        {"thirteen elements", R"(["i", "k", "n", "s", "x", [], [], [], [], null, null, null, "extra"])",
         "trailing characters at line 1 column 67"},
        {"parameter of one element", with_required(R"("parameters": [["n"]])"),
         "invalid length 1, expected struct ReferenceParameter with 3 elements at line 1 column "
         "99"},
        {"parameter of four elements", with_required(R"("parameters": [["n", "d", "u", "v"]])"),
         "trailing characters at line 1 column 113"},
    });
}

// Column 20 is the closing quote of the second "name" key, and column 31 is that of the second
// "parameters" key. So the duplicate check runs as soon as the key is read, before the malformed
// value.
TEST(EntryReader, DuplicateKeyFailsBeforeItsSecondValueIsRead) {
    // The second value is malformed JSON; the duplicate is reported, not the syntax error.
    EXPECT_EQ(error_of(R"({"name": "a", "name": tru)"), "duplicate field `name` at line 1 column 20");
    EXPECT_EQ(error_of(R"({"parameters": [], "parameters": [1)"), "duplicate field `parameters` at line 1 column 31");
}

TEST(EntryReader, TypeErrorsNameTheValueAndTheExpectation) {
    expect_errors({
        {"string at top level", R"("x")",
         "invalid type: string \"x\", expected struct ReferenceEntry at line 1 column 3"},
        {"escaped string", R"("a\"b\\c\nd\te\u0001")",
         R"(invalid type: string "a\"b\\c\nd\te\u{1}", expected struct ReferenceEntry at line 1 column 21)"},
        {"integer", "3", "invalid type: integer `3`, expected struct ReferenceEntry at line 1 column 1"},
        {"negative integer", " -42 ", "invalid type: integer `-42`, expected struct ReferenceEntry at line 1 column 4"},
        {"large unsigned", "18446744073709551615",
         "invalid type: integer `18446744073709551615`, expected struct ReferenceEntry at line 1 "
         "column 20"},
        {"float", "1.5", "invalid type: floating point `1.5`, expected struct ReferenceEntry at line 1 column 3"},
        {"float written with exponent", "1e3",
         "invalid type: floating point `1000.0`, expected struct ReferenceEntry at line 1 column 3"},
        {"boolean", "true", "invalid type: boolean `true`, expected struct ReferenceEntry at line 1 column 4"},
        {"null", "null", "invalid type: null, expected struct ReferenceEntry at line 1 column 4"},
        {"number as a required text", R"({"id": 3})",
         "invalid type: integer `3`, expected a string at line 1 column 8"},
        {"false as a required text", R"({"kind": false})",
         "invalid type: boolean `false`, expected a string at line 1 column 14"},
        {"null as a required text", R"({"summary": null})",
         "invalid type: null, expected a string at line 1 column 16"},
        {"array as a required text", R"({"id": ["a"]})",
         "invalid type: sequence, expected a string at line 1 column 8"},
        {"number as an optional text", R"({"dialectNotes": 2.25})",
         "invalid type: floating point `2.25`, expected a string at line 1 column 21"},
        {"null parameters", R"({"parameters": null})", "invalid type: null, expected a sequence at line 1 column 19"},
        {"object as a list", R"({"examples": {}})", "invalid type: map, expected a sequence at line 1 column 14"},
        {"string as a list", R"({"seeAlso": "x"})",
         "invalid type: string \"x\", expected a sequence at line 1 column 15"},
        {"number inside a text list", R"({"examples": ["a", 2]})",
         "invalid type: integer `2`, expected a string at line 1 column 20"},
        {"nested list inside a text list", R"({"diagnostics": [[]]})",
         "invalid type: sequence, expected a string at line 1 column 18"},
        {"string as a parameter", R"({"parameters": ["p"]})",
         "invalid type: string \"p\", expected struct ReferenceParameter at line 1 column 19"},
        {"number as parameter units", R"({"parameters": [{"units": 1}]})",
         "invalid type: integer `1`, expected a string at line 1 column 27"},
        {"map inside an array-form parameter", R"({"parameters": [[{}]]})",
         "invalid type: map, expected a string at line 1 column 18"},
    });
}

TEST(EntryReader, MalformedJsonEndsWithThePosition) {
    expect_errors({
        {"empty text", "",
         "syntax error while parsing value - unexpected end of input; expected '[', '{', or a "
         "literal at line 1 column 0"},
        {"unterminated string", "{\n  \"id\": \"abc",
         "syntax error while parsing value - invalid string: missing closing quote at line 2 "
         "column 12"},
        {"missing colon", "{\n  \"id\": \"a\",\n  \"kind\" \"b\"\n}",
         "syntax error while parsing object separator - unexpected string literal; expected ':' "
         "at line 3 column 12"},
        {"missing comma", R"({"id": "a" "kind": "b"})",
         "syntax error while parsing object - unexpected string literal; expected '}' at line 1 "
         "column 17"},
        {"bad literal", R"({"id": tru})", "syntax error while parsing value - invalid literal at line 1 column 11"},
        {"byte order mark", "\xEF\xBB\xBF{}",
         "syntax error while parsing value - unexpected byte order mark; expected '[', '{', or a "
         "literal at line 1 column 1"},
        {"number out of range", R"({"x": 1e400})", "number overflow parsing '1e400' at line 1 column 11"},
        {"malformed JSON inside a skipped value", R"({"x": [1, 2,]})",
         "syntax error while parsing value - unexpected ']'; expected '[', '{', or a literal at "
         "line 1 column 13"},
        {"columns count characters, not bytes", "{\"summary\": \"°—…\", x}",
         "syntax error while parsing object key - invalid literal; expected string literal at "
         "line 1 column 20"},
    });
}

// Column 95 is the '{' that opens the parameter object. With a budget of 3 the third level fails,
// while a budget of 4 succeeds, so the depth must stay below the budget.
TEST(EntryReader, NestingBudgetCountsTheLevelsReadIntoTheRecord) {
    // entry object, parameter list, parameter object: three levels.
    const std::string text = with_required(R"("parameters": [{"name": "n", "description": "d"}])");
    const auto at_budget = detail::read_reference_entry(text, 3);
    ASSERT_TRUE(std::holds_alternative<ReferenceParseError>(at_budget));
    EXPECT_EQ(std::get<ReferenceParseError>(at_budget).message, "recursion limit exceeded at line 1 column 95");
    EXPECT_TRUE(std::holds_alternative<ReferenceEntry>(detail::read_reference_entry(text, 4)));
    // Skipped values do not count.
    EXPECT_TRUE(
        std::holds_alternative<ReferenceEntry>(detail::read_reference_entry(with_required(R"("x": [[[[[[]]]]]])"), 2)));
    // Pins the default budget constant, so a change to it shows up here.
    EXPECT_EQ(detail::ENTRY_NESTING_BUDGET, 128U);
}

}  // namespace
}  // namespace spice
