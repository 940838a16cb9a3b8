// Navigation, hover and formatting requests: not served yet, each answers null.

#include "backend.hpp"

namespace net_vane {

std::optional<lsp::Location> Backend::definition(const lsp::DefinitionParams&) { return std::nullopt; }

std::optional<std::vector<lsp::Location>> Backend::references(const lsp::ReferenceParams&) { return std::nullopt; }

std::optional<lsp::Hover> Backend::hover(const lsp::HoverParams&) { return std::nullopt; }

std::optional<std::vector<lsp::DocumentSymbol>> Backend::document_symbol(const lsp::DocumentSymbolParams&) {
    return std::nullopt;
}

std::optional<std::vector<lsp::TextEdit>> Backend::formatting(const lsp::DocumentFormattingParams&) {
    return std::nullopt;
}

std::optional<std::vector<lsp::TextEdit>> Backend::range_formatting(const lsp::DocumentRangeFormattingParams&) {
    return std::nullopt;
}

}  // namespace net_vane
