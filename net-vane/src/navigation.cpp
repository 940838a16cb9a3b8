/*
 * Turns analysis results into protocol locations and symbols. find_definition and find_references
 * choose spans from the symbol table or the includes for the name at an offset. PositionIndex
 * converts spans of the document text to line and UTF-16 unit positions, while spans in included
 * documents use offset_to_position on their own text.
 */
#include "navigation.hpp"

#include <algorithm>

#include "convert.hpp"
#include "file_uri.hpp"
#include "spice/text.hpp"

namespace net_vane {

namespace {

using spice::NameKind;

// Converts many offsets of one text as offset_to_position does, without scanning the text from
// its start each time: an outline or a reference list of a large netlist holds hundreds of
// thousands of spans.
class PositionIndex {
public:
    // starts_ holds the offset where each line begins: 0 first, then one past each newline, so it
    // stays sorted for the binary search in position.
    explicit PositionIndex(std::string_view text) : text_(text) {
        starts_.push_back(0);
        for (std::size_t pos = text.find('\n'); pos != std::string_view::npos; pos = text.find('\n', pos + 1)) {
            starts_.push_back(pos + 1);
        }
    }

    [[nodiscard]] lsp::Position position(std::size_t offset) const {
        const std::size_t clamped = std::min(offset, text_.size());
        const auto after = std::upper_bound(starts_.begin(), starts_.end(), clamped);
        const auto line = static_cast<std::size_t>(after - starts_.begin()) - 1;
        // Whole characters only: one that the offset cuts is not counted.
        std::size_t units = 0;
        for (std::size_t pos = starts_[line]; pos < clamped;) {
            const spice::DecodedChar decoded = spice::decode_utf8(text_, pos);
            // A character that the clamped offset splits stops the count, so an offset inside a
            // multi-byte character maps to the position before it.
            if (pos + decoded.length > clamped) break;
            // Code points above 0xFFFF take two UTF-16 units, all others one.
            units += decoded.code_point > 0xFFFF ? 2 : 1;
            pos += decoded.length;
        }
        return {saturate(line), saturate(units)};
    }

    [[nodiscard]] lsp::Range range(spice::Span span) const { return {position(span.start), position(span.end)}; }

private:
    static std::uint32_t saturate(std::size_t value) noexcept {
        return static_cast<std::uint32_t>(std::min<std::size_t>(value, UINT32_MAX));
    }

    std::string_view text_;
    std::vector<std::size_t> starts_;
};

// A location in an included document; nothing when its path has no "file" URL.
std::optional<lsp::Location> included_location(const spice::IncludedDocument& document, spice::Span span) {
    std::optional<std::string> uri = path_to_file_uri(document.path);
    if (!uri) return std::nullopt;
    return lsp::Location{std::move(*uri),
                         {offset_to_position(document.text, span.start), offset_to_position(document.text, span.end)}};
}

// Recurses over children with the same index, so a whole outline tree is converted against one
// scan of the text.
lsp::DocumentSymbol convert_symbol(const PositionIndex& index, const spice::OutlineSymbol& entry) {
    lsp::DocumentSymbol symbol;
    symbol.name = entry.name;
    symbol.kind = SYMBOL_KIND_TABLE.at(static_cast<std::size_t>(entry.kind));
    symbol.range = index.range(entry.statement_span);
    symbol.selection_range = index.range(entry.name_span);
    symbol.children.reserve(entry.children.size());
    for (const spice::OutlineSymbol& child : entry.children) symbol.children.push_back(convert_symbol(index, child));
    return symbol;
}

}  // namespace

std::optional<lsp::Location> find_definition(const std::string& uri, std::string_view text,
                                             const spice::SymbolTable& symbols, std::size_t offset,
                                             const spice::IncludeContext* includes) {
    // An include directive under the offset wins over any symbol there and leads to the included
    // document, when its path yields a file URL.
    if (includes != nullptr) {
        if (const std::optional<spice::IncludeTarget> target = spice::include_link_at(*includes, offset)) {
            return included_location(*target->document, target->span);
        }
    }

    std::string name;
    NameKind kind = NameKind::Model;
    if (std::optional<spice::Occurrence> occurrence = spice::occurrence_at(symbols, offset)) {
        name = std::move(occurrence->name);
        kind = occurrence->kind;
    } else if (std::optional<spice::ModelRef> ref = spice::model_ref_at(text, offset)) {
        name = std::move(ref->name);
    } else {
        return std::nullopt;
    }

    std::optional<spice::Span> local = spice::definition_of(symbols, kind, name);
    // A Model name with no model definition here is looked up as a Subckt too.
    if (!local && kind == NameKind::Model) local = spice::definition_of(symbols, NameKind::Subckt, name);
    if (local) return make_location(uri, text, local->start, local->end);

    // Only subcircuits and models are searched in included documents, and only after the local
    // lookup failed.
    if (includes != nullptr && (kind == NameKind::Subckt || kind == NameKind::Model)) {
        const std::optional<spice::IncludedDefinition> found = spice::find_definition_in_includes(*includes, name);
        if (found) return included_location(*found->document, found->name_span);
    }

    // With no definition found anywhere, the first reference found is returned instead.
    const std::vector<spice::Span> references = spice::references_of(symbols, kind, name);
    if (!references.empty()) return make_location(uri, text, references.front().start, references.front().end);
    return std::nullopt;
}

std::vector<lsp::Location> find_references(const std::string& uri, std::string_view text,
                                           const spice::SymbolTable& symbols, std::size_t offset,
                                           bool include_declaration) {
    const std::optional<spice::Occurrence> occurrence = spice::occurrence_at(symbols, offset);
    if (!occurrence) return {};
    std::vector<spice::Span> spans;
    // Each kind listed as related to the occurrence's kind adds its definition (when asked) and
    // its references under the same name.
    for (const NameKind kind : RELATED_KINDS.at(static_cast<std::size_t>(occurrence->kind))) {
        if (include_declaration) {
            if (const std::optional<spice::Span> definition = spice::definition_of(symbols, kind, occurrence->name)) {
                spans.push_back(*definition);
            }
        }
        const std::vector<spice::Span> references = spice::references_of(symbols, kind, occurrence->name);
        spans.insert(spans.end(), references.begin(), references.end());
    }
    std::stable_sort(spans.begin(), spans.end(), [](const spice::Span& a, const spice::Span& b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
    // Sorting by start then end makes equal spans adjacent, so one found both as a definition and
    // a reference, or under two kinds, is listed once.
    spans.erase(std::unique(spans.begin(), spans.end()), spans.end());

    const PositionIndex index(text);
    std::vector<lsp::Location> locations;
    locations.reserve(spans.size());
    for (const spice::Span& span : spans) locations.push_back(lsp::Location{uri, index.range(span)});
    return locations;
}

lsp::DocumentSymbol to_document_symbol(std::string_view text, const spice::OutlineSymbol& entry) {
    return convert_symbol(PositionIndex(text), entry);
}

std::vector<lsp::DocumentSymbol> to_document_symbols(const std::vector<spice::OutlineSymbol>& outline,
                                                     std::string_view text) {
    const PositionIndex index(text);
    std::vector<lsp::DocumentSymbol> symbols;
    symbols.reserve(outline.size());
    for (const spice::OutlineSymbol& entry : outline) symbols.push_back(convert_symbol(index, entry));
    return symbols;
}

}  // namespace net_vane
