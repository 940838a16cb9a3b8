// Hover, navigation and formatting requests. Each reads one open document under the documents
// read lock, held until its answer is built; navigation first brings the stored analysis up to
// date, hover and formatting use what is stored.

#include "backend.hpp"
#include "convert.hpp"
#include "formatting.hpp"
#include "hover.hpp"
#include "navigation.hpp"
#include "spice/hover_token.hpp"

namespace net_vane {

std::optional<lsp::Location> Backend::definition(const lsp::DefinitionParams& params) {
    const std::string& uri = params.text_document.uri;
    refresh_analysis(uri);
    return read_open_document(uri, [&](const Document& document) {
        const std::size_t offset = position_to_offset(document.text, params.position);
        return find_definition(uri, document.text, document.symbol_table, offset, &document.include_context);
    });
}

std::optional<std::vector<lsp::Location>> Backend::references(const lsp::ReferenceParams& params) {
    const std::string& uri = params.text_document.uri;
    refresh_analysis(uri);
    return read_open_document(uri, [&](const Document& document) -> std::optional<std::vector<lsp::Location>> {
        const std::size_t offset = position_to_offset(document.text, params.position);
        return find_references(uri, document.text, document.symbol_table, offset,
                               params.context.include_declaration);
    });
}

std::optional<std::vector<lsp::DocumentSymbol>> Backend::document_symbol(const lsp::DocumentSymbolParams& params) {
    const std::string& uri = params.text_document.uri;
    refresh_analysis(uri);
    return read_open_document(uri, [](const Document& document) -> std::optional<std::vector<lsp::DocumentSymbol>> {
        return to_document_symbols(document.symbol_table.outline, document.text);
    });
}

std::optional<lsp::Hover> Backend::hover(const lsp::HoverParams& params) {
    return read_open_document(params.text_document.uri, [&](const Document& document) -> std::optional<lsp::Hover> {
        const std::size_t offset = position_to_offset(document.text, params.position);
        const std::optional<spice::HoverToken> token = spice::hover_token(document.text, offset);
        if (!token) return std::nullopt;
        // The one place where two locks are held: documents, then the dialect.
        const spice::Dialect dialect = current_dialect();
        std::optional<std::string> markdown =
            hover_markdown(*token, dialect, document.text, offset, document.symbol_table, document.include_context);
        if (!markdown) return std::nullopt;
        return lsp::Hover{{"markdown", std::move(*markdown)},
                          lsp::Range{offset_to_position(document.text, token->span.start),
                                     offset_to_position(document.text, token->span.end)}};
    });
}

std::optional<std::vector<lsp::TextEdit>> Backend::formatting(const lsp::DocumentFormattingParams& params) {
    return read_open_document(params.text_document.uri,
                              [&](const Document& document) -> std::optional<std::vector<lsp::TextEdit>> {
        return format_edits(document.text, params.options.tab_size);
    });
}

std::optional<std::vector<lsp::TextEdit>> Backend::range_formatting(const lsp::DocumentRangeFormattingParams& params) {
    return formatting(lsp::DocumentFormattingParams{params.text_document, params.options});
}

}  // namespace net_vane
