/*
 * Builds hover Markdown. hover_markdown first asks the reference store for the token in the
 * dialect. Only when there is no entry does it fall back to symbol_summary, which finds the
 * occurrence at the offset and shows either the definition's line in a code fence or a
 * subcircuit's ports. Included definitions are consulted only for Instance occurrences, and their
 * line is read from the included document's own text.
 */
#include "server/hover.hpp"

#include <algorithm>

#include "spice/reference_render.hpp"
#include "spice/reference_store.hpp"
#include "spice/text.hpp"

namespace net_vane {

namespace {

constexpr std::string_view FENCE = "```";

// Heading, blank line, then the line alone in a fenced code block, so the editor renders the
// statement as code under a bold heading.
std::string code_block_summary(std::string_view heading, std::string_view line) {
    std::string out(heading);
    out += "\n\n";
    out += FENCE;
    out += '\n';
    out += line;
    out += '\n';
    out += FENCE;
    return out;
}

// The ports form one inline code span joined by ", ": ".subckt amp in out vdd gain=2" gives
// "Ports: `in, out, vdd`", and a subcircuit without ports gives an empty span.
std::string ports_summary(std::string_view heading, std::string_view line) {
    std::string out(heading);
    out += "\n\nPorts: `";
    const std::vector<std::string> words = port_words(line);
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) out += ", ";
        out += words[i];
    }
    out += '`';
    return out;
}

std::string file_local_definition(std::string_view directive, std::string_view name, std::string_view line) {
    std::string heading = "**";
    heading += directive;
    heading += " `";
    heading += name;
    heading += "`** (file-local)";
    return code_block_summary(heading, spice::trim(line));
}

std::string subckt_heading(std::string_view name, std::string_view where) {
    std::string heading = "**`.subckt ";
    heading += name;
    heading += "`** (";
    heading += where;
    heading += ')';
    return heading;
}

std::optional<std::string> included_summary(std::string_view name, const spice::IncludeContext& includes) {
    const std::optional<spice::IncludedDefinition> found = spice::find_definition_in_includes(includes, name);
    if (!found) return std::nullopt;
    // The span belongs to the included document, so the line is cut from that document's text, not
    // from the hovered one.
    const std::string_view line = line_at(found->document->text(), found->name_span.start);
    switch (found->kind) {
        case spice::NameKind::Model: {
            std::string heading = "**`.model ";
            heading += name;
            heading += "`** (included)";
            return code_block_summary(heading, spice::trim(line));
        }
        case spice::NameKind::Subckt:
            return ports_summary(subckt_heading(name, "included"), line);
        // A parameter or instance definition found in an include gets no summary.
        default:
            return std::nullopt;
    }
}

}  // namespace

std::string_view line_at(std::string_view text, std::size_t offset) {
    std::size_t at = std::min(offset, text.size());
    while (at > 0 && !spice::is_char_boundary(text, at)) --at;
    // Searching back from at - 1 lets a "\n" exactly at `at` end this line instead of starting it;
    // at 0 there is no earlier byte, and the line starts at 0.
    const std::size_t previous = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
    const std::size_t start = previous == std::string_view::npos ? 0 : previous + 1;
    const std::size_t next = text.find('\n', at);
    const std::size_t end = next == std::string_view::npos ? text.size() : next;
    return text.substr(start, end - start);
}

std::vector<std::string> port_words(std::string_view line) {
    std::string_view rest = spice::trim_start(line);
    while (rest.starts_with('.')) rest.remove_prefix(1);
    const std::vector<std::string_view> words = spice::split_white_space(rest);
    std::vector<std::string> ports;
    for (std::size_t i = 2; i < words.size(); ++i) {
        // The first word holding "=" starts the parameters; later words are dropped even if they
        // hold no "=".
        if (words[i].find('=') != std::string_view::npos) break;
        ports.emplace_back(words[i]);
    }
    return ports;
}

std::optional<std::string> symbol_summary(std::string_view text, std::size_t offset, const spice::SymbolTable& symbols,
                                          const spice::IncludeContext& includes) {
    const std::optional<spice::Occurrence> occurrence = spice::occurrence_at(symbols, offset);
    if (!occurrence) return std::nullopt;
    switch (occurrence->kind) {
        case spice::NameKind::Model:
        case spice::NameKind::Param:
            return file_local_definition(occurrence->kind == spice::NameKind::Model ? ".model" : ".param",
                                         occurrence->name, line_at(text, occurrence->statement_span.start));
        case spice::NameKind::Subckt:
            return ports_summary(subckt_heading(occurrence->name, "file-local"),
                                 line_at(text, occurrence->statement_span.start));
        case spice::NameKind::Instance:
            // For an element's own name the table holds no definition line, so an included
            // definition with that name supplies the summary.
            return included_summary(occurrence->name, includes);
    }
    // Reached only for a kind value outside the four handled cases.
    return std::nullopt;
}

std::optional<std::string> hover_markdown(const spice::HoverToken& token, spice::Dialect dialect, std::string_view text,
                                          std::size_t offset, const spice::SymbolTable& symbols,
                                          const spice::IncludeContext& includes) {
    if (const spice::ReferenceEntry* entry = spice::lookup_token(spice::reference_store(), dialect, token)) {
        return spice::render_reference(*entry, dialect);
    }
    return symbol_summary(text, offset, symbols, includes);
}

}  // namespace net_vane
