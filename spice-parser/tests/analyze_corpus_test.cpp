// Every netlist of the corpus goes through statement parsing and text analysis. Whatever the
// file holds (invalid UTF-8 included), both return, and what they return is consistent: every
// span lies in the text, on a character boundary when the text is valid UTF-8, within its
// statement (a model reference also on the statement's "+" lines), statements
// come in text order, and diagnostics are sorted and free of neighbouring duplicates. The
// single-parse entry points must agree with the two separate calls on every file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../src/analyze_internal.hpp"
#include "spice/analysis.hpp"
#include "spice/text.hpp"
#include "test_support/corpus.hpp"
#include "test_support/corpus_files.hpp"
#include "utf8/utf8.hpp"

namespace spice {
namespace {

namespace fs = std::filesystem;

using net_vane::corpus::netlists_in;
using net_vane::corpus::read_file;

// Collects the first few problems of one file as readable lines.
class Checker {
public:
    Checker(std::string_view text) : text_(text), check_boundaries_(utf8::is_valid(text)) {}

    void span(const char* what, Span span) {
        if (span.start > span.end || span.end > text_.size()) {
            fail(what, span, "outside the text");
        } else if (check_boundaries_ && (!is_char_boundary(text_, span.start) || !is_char_boundary(text_, span.end))) {
            fail(what, span, "not on a character boundary");
        }
    }

    void inside(const char* what, Span inner, Span outer) {
        if (inner.start < outer.start || inner.end > outer.end) fail(what, inner, "outside its statement");
    }

    // Inside the statement's own line, or on one of the "+" lines right after it.
    void inside_or_continued(const char* what, Span inner, Span outer) {
        if (inner.start >= outer.start && inner.end <= outer.end) return;
        if (inner.start < outer.end || inner.end > text_.size()) {
            fail(what, inner, "outside its statement");
            return;
        }
        std::size_t line = text_.find('\n', outer.end);
        while (line != std::string_view::npos && line < inner.start) {
            const std::string_view rest = trim_start(text_.substr(line + 1));
            if (!rest.starts_with('+')) {
                fail(what, inner, "outside its statement");
                return;
            }
            line = text_.find('\n', line + 1);
        }
        if (text_.substr(inner.start, inner.end - inner.start).find('\n') != std::string_view::npos) {
            fail(what, inner, "across lines");
        }
    }

    void fail(const char* what, Span span, const char* problem) {
        if (problems_.size() < 10) {
            std::ostringstream line;
            line << what << " " << span.start << ".." << span.end << " " << problem;
            problems_.push_back(line.str());
        }
        ++count_;
    }

    [[nodiscard]] std::size_t count() const { return count_; }
    [[nodiscard]] const std::vector<std::string>& problems() const { return problems_; }

private:
    std::string_view text_;
    bool check_boundaries_;
    std::vector<std::string> problems_;
    std::size_t count_ = 0;
};

void check_outline(Checker& check, const std::vector<OutlineSymbol>& outline) {
    for (const OutlineSymbol& symbol : outline) {
        check.span("outline name", symbol.name_span);
        check.span("outline statement", symbol.statement_span);
        check_outline(check, symbol.children);
    }
}

void check_statement(Checker& check, const SpannedStatement& spanned) {
    check.span("statement", spanned.span);
    std::visit(
        [&](const auto& statement) {
            if constexpr (requires { statement.name_span; }) {
                check.span("statement name", statement.name_span);
                check.inside("statement name", statement.name_span, spanned.span);
            }
            if constexpr (requires { statement.path_span; }) {
                check.span("statement path", statement.path_span);
                check.inside("statement path", statement.path_span, spanned.span);
            }
            if constexpr (requires { statement.model_ref; }) {
                if (statement.model_ref) {
                    check.span("model reference", statement.model_ref->span);
                    check.inside_or_continued("model reference", statement.model_ref->span, spanned.span);
                }
            }
        },
        spanned.statement);
}

void check_file(const fs::path& path, std::size_t& files_with_statements, std::size_t& scanned_files) {
    const std::string text = read_file(path);
    const std::vector<SpannedStatement> statements = parse_statements(text);
    const Analysis analysis = analyze_text(text, Dialect::Hspice, statements, false);
    Checker check(text);

    for (std::size_t i = 0; i < statements.size(); ++i) {
        check_statement(check, statements[i]);
        if (i > 0 && statements[i - 1].span.end > statements[i].span.start) {
            check.fail("statement", statements[i].span, "before the end of the previous statement");
        }
    }
    files_with_statements += statements.empty() ? 0 : 1;

    const auto& diagnostics = analysis.diagnostics;
    for (std::size_t i = 0; i < diagnostics.size(); ++i) {
        check.span("diagnostic", diagnostics[i].span);
        if (i == 0) continue;
        const Span a = diagnostics[i - 1].span;
        const Span b = diagnostics[i].span;
        if (a.start > b.start || (a.start == b.start && a.end > b.end)) check.fail("diagnostic", b, "out of order");
        if (a == b && diagnostics[i - 1].message == diagnostics[i].message) check.fail("diagnostic", b, "repeated");
    }

    for (const Occurrence& occurrence : analysis.symbols.occurrences) {
        check.span("occurrence name", occurrence.name_span);
        check.span("occurrence statement", occurrence.statement_span);
    }
    check_outline(check, analysis.symbols.outline);
    for (const SpanMap* map : {&analysis.symbols.definitions, &analysis.symbols.references}) {
        for (const auto& [key, spans] : *map) {
            for (const Span span : spans) check.span("table entry", span);
        }
    }

    EXPECT_EQ(check.count(), 0u) << path << ": " << testing::PrintToString(check.problems());

    // The single-parse road gives exactly what the two calls give.
    ParsedText parsed = parse_text(text);
    EXPECT_EQ(parsed.statements, statements) << path;
    // A text read line by line, without the library, is one the library parses without error.
    if (const std::optional<std::vector<SpannedStatement>> scanned = scan_statements(text)) {
        ++scanned_files;
        EXPECT_EQ(*scanned, parsed.statements) << path;
        std::vector<NetlistDiagnostic> syntax;
        collect_syntax_diagnostics(text.size(), ts_tree_root_node(parsed.tree.get()), syntax);
        EXPECT_EQ(syntax, std::vector<NetlistDiagnostic>{}) << path;
    }
    const Analysis once = analyze_parsed(text, Dialect::Hspice, parsed.statements, std::move(parsed.tree), false);
    EXPECT_EQ(once.diagnostics, analysis.diagnostics) << path;
    EXPECT_EQ(once.symbols.occurrences, analysis.symbols.occurrences) << path;
    EXPECT_EQ(once.symbols.outline, analysis.symbols.outline) << path;
    EXPECT_EQ(once.symbols.definitions, analysis.symbols.definitions) << path;
    EXPECT_EQ(once.symbols.references, analysis.symbols.references) << path;
}

TEST(AnalyzeCorpus, EveryFileGivesConsistentResults) {
    NET_VANE_CORPUS_OR_SKIP(root);
    const std::vector<fs::path> files = netlists_in(root);
    ASSERT_GT(files.size(), 1000u) << "too few files in the corpus at " << root;
    std::size_t files_with_statements = 0;
    std::size_t scanned_files = 0;
    for (const fs::path& path : files) check_file(path, files_with_statements, scanned_files);
    // A walk that lost its statements would still be "consistent"; most files have some.
    EXPECT_GT(files_with_statements, files.size() * 3 / 4);
    // Most files are read without the library, so the comparison above covers that road.
    EXPECT_GT(scanned_files, files.size() / 2);
}

}  // namespace
}  // namespace spice
