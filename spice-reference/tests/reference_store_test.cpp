#include <array>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "spice/reference_store.hpp"

namespace spice {
namespace {

// Same order as the ids array in the lookup cases, which is indexed by position in this array.
constexpr std::array<Dialect, 3> DIALECTS = {Dialect::Hspice, Dialect::Ngspice, Dialect::Ltspice};

std::string id_of(const ReferenceEntry* entry) { return entry == nullptr ? "<none>" : entry->id; }

std::string lookup_id(Dialect dialect, bool is_element, std::string_view name) {
    return id_of(lookup_reference(reference_store(), dialect, is_element, name));
}

TEST(NormalizeReferenceName, Cases) {
    // Normalisation trims ASCII and Unicode spaces at both ends and lower-cases ASCII letters, but
    // a one-letter name is upper-cased ("c" gives "C"). Inner spaces and non-ASCII letters are
    // kept.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {" .TRAN ", ".tran"},
        {".Tran", ".tran"},
        {"c", "C"},
        {"C", "C"},
        {"Tran", "tran"},
        {".", "."},
        {"", ""},
        {" \t\n\r\v\f", ""},
        {"\u00A0\u3000.AC\u0085\u2028", ".ac"},
        {"1", "1"},
        {"\u00E9", "\u00E9"},          // two bytes: lower-cased, which leaves it as is
        {".\u00C9TAT", ".\u00C9tat"},  // only ASCII letters change
        {"x y", "x y"},
    };
    for (const auto& [name, normalized] : cases) {
        EXPECT_EQ(normalize_reference_name(name), normalized) << name;
    }
}

// Each row is looked up under its own dialect, kind and normalised name. With the size equal to
// the row count, no two rows can share a key.
TEST(ReferenceStore, HoldsEveryEmbeddedEntryUnderItsRowsDialect) {
    const ReferenceStore& store = reference_store();
    EXPECT_EQ(store.size(), EMBEDDED_ENTRY_COUNT);
    for (const EmbeddedEntry& row : EMBEDDED_ENTRIES) {
        const auto found = store.find(
            ReferenceKey{std::string(row.dialect), std::string(row.kind), normalize_reference_name(row.name)});
        ASSERT_NE(found, store.end()) << row.dialect << "/" << row.name;
        // The stored entry keeps its name as written, not the normalised key.
        EXPECT_EQ(found->second.name, row.name);
    }
}

// Eight threads each record the address that reference_store() returns, and every address must be
// that of the one store.
TEST(ReferenceStore, IsBuiltOnceAndSharedAcrossThreads) {
    std::vector<const ReferenceStore*> seen(8, nullptr);
    {
        // The jthreads join when this block ends, so every slot is written before the checks below
        // read it.
        std::vector<std::jthread> threads;
        for (auto& slot : seen) {
            // Each thread writes only its own slot, so the threads share no written data.
            threads.emplace_back([&slot] { slot = &reference_store(); });
        }
    }
    for (const ReferenceStore* store : seen) {
        EXPECT_EQ(store, &reference_store());
    }
}

// A dialect's own entry wins, otherwise the shared one is used. For example, ".ac" gives the
// hspice entry for Hspice but the shared entry for the other two, and ".alter" has no shared entry
// to fall back on.
TEST(LookupReference, DialectEntryFirstThenShared) {
    struct Case {
        std::string_view name;
        bool is_element;
        std::array<std::string_view, 3> ids;  // for Hspice, Ngspice, Ltspice
    };
    const std::vector<Case> cases = {
        {".tran", false, {"hspice.directive.tran", "ngspice.directive.tran", "ltspice.directive.tran"}},
        {".ac", false, {"hspice.directive.ac", "shared.directive.ac", "shared.directive.ac"}},
        {".op", false, {"hspice.directive.op", "shared.directive.op", "shared.directive.op"}},
        {".alter", false, {"hspice.directive.alter", "<none>", "<none>"}},
        {".option", false, {"hspice.directive.option", "<none>", "<none>"}},
        {".ends", false, {"shared.directive.ends", "shared.directive.ends", "shared.directive.ends"}},
        {".model", false, {"shared.directive.model", "shared.directive.model", "shared.directive.model"}},
        {".subckt", false, {"shared.directive.subckt", "shared.directive.subckt", "shared.directive.subckt"}},
        {"C", true, {"shared.element.C", "shared.element.C", "shared.element.C"}},
        {"R", true, {"shared.element.R", "shared.element.R", "shared.element.R"}},
        {"X", true, {"shared.element.X", "shared.element.X", "shared.element.X"}},
        {"M", true, {"<none>", "<none>", "<none>"}},
        // The kind comes from is_element, never from the name.
        {"C", false, {"<none>", "<none>", "<none>"}},
        {".tran", true, {"<none>", "<none>", "<none>"}},
        {".endl", false, {"<none>", "<none>", "<none>"}},
        {"", false, {"<none>", "<none>", "<none>"}},
    };
    for (const Case& c : cases) {
        for (std::size_t d = 0; d < DIALECTS.size(); ++d) {
            EXPECT_EQ(lookup_id(DIALECTS[d], c.is_element, c.name), c.ids[d])
                << c.name << " in " << dialect_setting_text(DIALECTS[d]);
        }
    }
}

// Case and surrounding spaces, including a trailing no-break space, are removed before the key is
// built.
TEST(LookupReference, NamesAreNormalisedBeforeTheLookup) {
    for (const std::string_view name : {"  .TRAN", ".Tran", ".tran", ".TRAN\u00A0"}) {
        EXPECT_EQ(lookup_id(Dialect::Ltspice, false, name), "ltspice.directive.tran") << name;
    }
    // " c " is trimmed and, being one letter, upper-cased to "C".
    EXPECT_EQ(lookup_id(Dialect::Ngspice, true, " c "), "shared.element.C");
}

// The same text "X" is found only when the token's flag marks it as an element, so the flag
// chooses the kind.
TEST(LookupToken, UsesTheTokensKindAndText) {
    const ReferenceStore& store = reference_store();
    EXPECT_EQ(id_of(lookup_token(store, Dialect::Hspice, HoverToken{".measure", {0, 8}, false})),
              "hspice.directive.measure");
    EXPECT_EQ(id_of(lookup_token(store, Dialect::Ngspice, HoverToken{"X", {0, 1}, true})), "shared.element.X");
    EXPECT_EQ(id_of(lookup_token(store, Dialect::Ngspice, HoverToken{"X", {0, 1}, false})), "<none>");
}

// A and B normalise to the same name ".foo" with the same kind, so they share one key.
constexpr std::string_view ENTRY_A =
    R"({"id": "a", "kind": "directive", "name": ".Foo", "summary": "first", "syntax": ".foo"})";
constexpr std::string_view ENTRY_B =
    R"({"id": "b", "kind": "directive", "name": " .FOO", "summary": "second", "syntax": ".foo"})";
constexpr std::string_view ENTRY_CAPITAL_KIND =
    R"({"id": "c", "kind": "Directive", "name": ".bar", "summary": "s", "syntax": ".bar"})";

// The row's kind and name play no part in the key: A's row says "element" and "ignored", yet A is
// stored as directive ".foo". B comes later and replaces A, so two keys remain.
TEST(BuildReferenceStore, KeysComeFromTheEntryAndTheLaterRowWins) {
    const std::array<EmbeddedEntry, 3> rows = {{
        {"ngspice", "element", "ignored", ENTRY_A},
        {"ngspice", "directive", ".foo", ENTRY_B},
        {"ngspice", "directive", ".bar", ENTRY_CAPITAL_KIND},
    }};
    const ReferenceStore store = build_reference_store(rows);
    EXPECT_EQ(store.size(), 2U);
    EXPECT_EQ(id_of(lookup_reference(store, Dialect::Ngspice, false, ".foo")), "b");
    // The dialect comes from the row. This store has no shared rows, so Hspice has nothing to fall
    // back on.
    EXPECT_EQ(id_of(lookup_reference(store, Dialect::Hspice, false, ".foo")), "<none>");
    // Kinds are not normalised: "Directive" is never what a lookup asks for.
    EXPECT_EQ(id_of(lookup_reference(store, Dialect::Ngspice, false, ".bar")), "<none>");
    // The key keeps "Directive" exactly as the entry spells it.
    EXPECT_EQ(store.count(ReferenceKey{"ngspice", "Directive", ".bar"}), 1U);
}

// A row whose JSON lacks fields ends the process with status 101. The message names the row as
// dialect/kind/name, followed by the parser's error with its line and column.
TEST(BuildReferenceStoreDeathTest, InvalidRowEndsTheProcessNamingTheRow) {
    const std::array<EmbeddedEntry, 2> rows = {{
        {"shared", "directive", ".foo", ENTRY_A},
        {"hspice", "directive", ".bad", R"({"id": "x"})"},
    }};
    // The threadsafe style runs the death test in a fresh run of the test binary rather than a
    // fork of this process, in which other tests have started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(static_cast<void>(build_reference_store(rows)), testing::ExitedWithCode(101),
                "invalid embedded entry hspice/directive/\\.bad: missing field `kind` at line 1 "
                "column 11");
}

}  // namespace
}  // namespace spice
