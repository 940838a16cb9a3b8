/*
 * Answers navigation requests from one document's analysis. find_definition and find_references
 * look up the occurrence at a byte offset through an OccurrenceIndex, search the symbol table by
 * kind, and turn spans into ranges with a PositionIndex of the same text. Locations in included
 * documents carry that file's URI and positions from its own text. The outline is either built as
 * records by convert_symbol or streamed to JSON by write_symbol; both walk the tree alike and must
 * stay in step. The string_view overloads build both indexes on every call.
 */
#include "server/navigation.hpp"

#include <algorithm>

#include "convert.hpp"
#include "server/file_uri.hpp"

namespace net_vane {

namespace {

using spice::NameKind;

// A location in an included document; nothing when its path has no "file" URL.
std::optional<lsp::Location> included_location(const spice::IncludedDocument& document, spice::Span span) {
    // An included path with no "file" URI yields no location at all rather than one with an
    // unusable URI.
    std::optional<std::string> uri = path_to_file_uri(document.path);
    if (!uri) return std::nullopt;
    // Positions are computed against the included document's text, since the span's offsets belong
    // to it.
    return lsp::Location{
        std::move(*uri),
        {offset_to_position(document.text(), span.start), offset_to_position(document.text(), span.end)}};
}

// A subcircuit's range encloses its body, so that editors can tell the cursor is inside it
// (breadcrumbs, sticky scroll, folding); its selection range is its name.
lsp::DocumentSymbol convert_symbol(const PositionIndex& index, std::size_t text_length,
                                   const spice::OutlineSymbol& entry) {
    lsp::DocumentSymbol symbol;
    symbol.name = entry.name;
    // The NameKind value indexes the table directly, so the table's order must follow the enum;
    // at() throws past its four entries.
    symbol.kind = SYMBOL_KIND_TABLE.at(static_cast<std::size_t>(entry.kind));
    symbol.range = index.range(spice::outline_range(entry, text_length));
    symbol.selection_range = index.range(entry.name_span);
    symbol.children.reserve(entry.children.size());
    for (const spice::OutlineSymbol& child : entry.children) {
        symbol.children.push_back(convert_symbol(index, text_length, child));
    }
    return symbol;
}

// What write_json writes for convert_symbol(index, text length, entry).
void write_symbol(lsp::JsonWriter& out, const PositionIndex& index, const spice::OutlineSymbol& entry) {
    // Mirrors convert_symbol field for field. The text length comes from index.text().size(), and
    // the children are written through the callback instead of being collected into a vector.
    lsp::write_document_symbol(
        out, entry.name, SYMBOL_KIND_TABLE.at(static_cast<std::size_t>(entry.kind)),
        index.range(spice::outline_range(entry, index.text().size())), index.range(entry.name_span),
        !entry.children.empty(), [&index, &entry](lsp::JsonWriter& children_out) {
            lsp::write_list(children_out, entry.children,
                            [&index](lsp::JsonWriter& child_out, const spice::OutlineSymbol& child) {
                                write_symbol(child_out, index, child);
                            });
        });
}

}  // namespace

std::optional<lsp::Location> find_definition(const std::string& uri, std::string_view text,
                                             const spice::SymbolTable& symbols, std::size_t offset,
                                             const spice::IncludeContext* includes) {
    // Builds fresh indexes on every call; callers that keep them for the document should use the
    // overload below.
    return find_definition(uri, PositionIndex(text), symbols, OccurrenceIndex(symbols.occurrences), offset, includes);
}

std::optional<lsp::Location> find_definition(const std::string& uri, const PositionIndex& index,
                                             const spice::SymbolTable& symbols, const OccurrenceIndex& occurrences,
                                             std::size_t offset, const spice::IncludeContext* includes) {
    const std::string_view text = index.text();
    if (includes != nullptr) {
        // An include directive under the cursor wins over any name, so the target is the included
        // file at the span include_link_at gives.
        if (const std::optional<spice::IncludeTarget> target = spice::include_link_at(*includes, offset)) {
            return included_location(*target->document, target->span);
        }
    }

    std::string name;
    // Starts as Model, so a name found only by model_ref_at, with no occurrence, is searched as a
    // model.
    NameKind kind = NameKind::Model;
    if (const spice::Occurrence* occurrence = occurrences.at(symbols.occurrences, offset)) {
        name = occurrence->name;
        kind = occurrence->kind;
    } else if (std::optional<spice::ModelRef> ref = spice::model_ref_at(text, offset)) {
        name = std::move(ref->name);
    } else {
        return std::nullopt;
    }

    std::optional<spice::Span> local = spice::definition_of(symbols, kind, name);
    // A model name falls back first to a model bin, then to a subcircuit: "amp" with no ".model
    // amp" and no bin resolves to ".subckt amp".
    if (!local && kind == NameKind::Model) local = spice::model_bin_of(symbols, name);
    if (!local && kind == NameKind::Model) local = spice::definition_of(symbols, NameKind::Subckt, name);
    if (local) return lsp::Location{uri, index.range(*local)};

    // Only subcircuit and model names are looked up in included documents; parameters and
    // instances stay local.
    if (includes != nullptr && (kind == NameKind::Subckt || kind == NameKind::Model)) {
        const std::optional<spice::IncludedDefinition> found = spice::find_definition_in_includes(*includes, name);
        if (found) return included_location(*found->document, found->name_span);
    }

    const std::vector<spice::Span> references = spice::references_of(symbols, kind, name);
    // With no definition found anywhere, the first reference in the table's order serves as the
    // target.
    if (!references.empty()) return lsp::Location{uri, index.range(references.front())};
    return std::nullopt;
}

std::vector<lsp::Location> find_references(const std::string& uri, std::string_view text,
                                           const spice::SymbolTable& symbols, std::size_t offset,
                                           bool include_declaration) {
    return find_references(uri, PositionIndex(text), symbols, OccurrenceIndex(symbols.occurrences), offset,
                           include_declaration);
}

std::vector<lsp::Location> find_references(const std::string& uri, const PositionIndex& index,
                                           const spice::SymbolTable& symbols, const OccurrenceIndex& occurrences,
                                           std::size_t offset, bool include_declaration) {
    const spice::Occurrence* occurrence = occurrences.at(symbols.occurrences, offset);
    if (occurrence == nullptr) return {};
    std::vector<spice::Span> spans;
    // Following RELATED_KINDS, a model occurrence gathers both model and subcircuit spans; every
    // other kind searches only itself.
    for (const NameKind kind : RELATED_KINDS.at(static_cast<std::size_t>(occurrence->kind))) {
        if (include_declaration) {
            if (const std::optional<spice::Span> definition = spice::definition_of(symbols, kind, occurrence->name)) {
                spans.push_back(*definition);
            }
        }
        const std::vector<spice::Span> references = spice::references_of(symbols, kind, occurrence->name);
        spans.insert(spans.end(), references.begin(), references.end());
    }
    // Sorting by start and then end puts equal spans next to each other, which unique needs: a
    // span found under both kinds, or as both definition and reference, is kept once.
    std::stable_sort(spans.begin(), spans.end(), [](const spice::Span& a, const spice::Span& b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
    spans.erase(std::unique(spans.begin(), spans.end()), spans.end());

    std::vector<lsp::Location> locations;
    locations.reserve(spans.size());
    // Every location carries this document's URI; included documents are not searched for
    // references.
    for (const spice::Span& span : spans) locations.push_back(lsp::Location{uri, index.range(span)});
    return locations;
}

lsp::DocumentSymbol to_document_symbol(std::string_view text, const spice::OutlineSymbol& entry) {
    return convert_symbol(PositionIndex(text), text.size(), entry);
}

std::vector<lsp::DocumentSymbol> to_document_symbols(const std::vector<spice::OutlineSymbol>& outline,
                                                     std::string_view text) {
    return to_document_symbols(outline, PositionIndex(text));
}

std::vector<lsp::DocumentSymbol> to_document_symbols(const std::vector<spice::OutlineSymbol>& outline,
                                                     const PositionIndex& index) {
    std::vector<lsp::DocumentSymbol> symbols;
    symbols.reserve(outline.size());
    for (const spice::OutlineSymbol& entry : outline) {
        // Uses the indexed text's length, so the result matches to_document_symbol on the same
        // text.
        symbols.push_back(convert_symbol(index, index.text().size(), entry));
    }
    return symbols;
}

void write_document_symbols(lsp::JsonWriter& out, const std::vector<spice::OutlineSymbol>& outline,
                            const PositionIndex& index) {
    // Streams the top-level list; each entry recurses through write_symbol, so no record tree is
    // ever built.
    lsp::write_list(out, outline, [&index](lsp::JsonWriter& entry_out, const spice::OutlineSymbol& entry) {
        write_symbol(entry_out, index, entry);
    });
}

}  // namespace net_vane
