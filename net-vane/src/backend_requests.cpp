// Hover, navigation and formatting requests. Each works on a snapshot of one open document (its
// text and its stored analysis, shared, not copied); navigation first brings the stored
// analysis up to date, hover and formatting use what is stored.

#include "backend.hpp"
#include "convert.hpp"
#include "server/format_edits.hpp"
#include "server/hover.hpp"
#include "server/navigation.hpp"
#include "spice/hover_token.hpp"

namespace net_vane {

// Brings the stored analysis up to date first, then takes a new snapshot so the answer uses that
// analysis; a document that is not open gives no location.
std::optional<lsp::Location> Backend::definition(const lsp::DefinitionParams& params) {
    const std::string& uri = params.text_document.uri;
    refresh_analysis(uri);
    const std::optional<DocumentSnapshot> document = state_->documents.snapshot(uri);
    if (!document) return std::nullopt;
    const DocumentText& text = *document->text;
    // The position becomes an offset into the text through the text's index, and the analysis'
    // includes are passed by pointer alongside its symbols.
    return find_definition(uri, text.index(), document->analysis->symbols, document->analysis->occurrence_index,
                           text.index().offset(params.position), &document->analysis->includes);
}

std::optional<std::vector<lsp::Location>> Backend::references(const lsp::ReferenceParams& params) {
    const std::string& uri = params.text_document.uri;
    refresh_analysis(uri);
    const std::optional<DocumentSnapshot> document = state_->documents.snapshot(uri);
    if (!document) return std::nullopt;
    const DocumentText& text = *document->text;
    return find_references(uri, text.index(), document->analysis->symbols, document->analysis->occurrence_index,
                           text.index().offset(params.position), params.context.include_declaration);
}

// The outline is not built here: the returned writer produces it when the answer is serialised,
// from the moved-in snapshot.
std::optional<lsp::DirectResult> Backend::document_symbol(const lsp::DocumentSymbolParams& params) {
    const std::string& uri = params.text_document.uri;
    refresh_analysis(uri);
    std::optional<DocumentSnapshot> document = state_->documents.snapshot(uri);
    if (!document) return std::nullopt;
    // The snapshot keeps the text and the analysis alive for as long as the answer is written.
    return lsp::DirectResult{[snapshot = std::move(*document)](lsp::JsonWriter& out) {
        write_document_symbols(out, snapshot.analysis->symbols.outline, snapshot.text->index());
    }};
}

// Hover does not refresh: it reads the stored analysis, which may be older than the text, while
// the token is found in the current text.
std::optional<lsp::Hover> Backend::hover(const lsp::HoverParams& params) {
    const std::optional<DocumentSnapshot> document = state_->documents.snapshot(params.text_document.uri);
    if (!document) return std::nullopt;
    const DocumentText& text = *document->text;
    const std::size_t offset = text.index().offset(params.position);
    const std::optional<spice::HoverToken> token = spice::hover_token(text.view(), offset);
    // No hover when the offset lies on no token or the token has nothing to show; otherwise the
    // hover's range is the token's span.
    if (!token) return std::nullopt;
    std::optional<std::string> markdown = hover_markdown(*token, current_dialect(), text.view(), offset,
                                                         document->analysis->symbols, document->analysis->includes);
    if (!markdown) return std::nullopt;
    return lsp::Hover{{"markdown", std::move(*markdown)}, text.index().range(token->span)};
}

std::optional<std::vector<lsp::TextEdit>> Backend::formatting(const lsp::DocumentFormattingParams& params) {
    const std::optional<DocumentSnapshot> document = state_->documents.snapshot(params.text_document.uri);
    if (!document) return std::nullopt;
    // Formatting reads only the text and the client's tab size, never the analysis.
    return format_edits(document->text->view(), params.options.tab_size);
}

std::optional<std::vector<lsp::TextEdit>> Backend::range_formatting(const lsp::DocumentRangeFormattingParams& params) {
    // The range is not passed on: the edits cover the whole document, formatted with the same
    // options.
    return formatting(lsp::DocumentFormattingParams{params.text_document, params.options});
}

}  // namespace net_vane
