// The editor features over fuzz-chosen documents: hover at every offset with the analysis of an
// older text (as the server hovers before its debounced analysis has run), definition,
// references and the outline with the current text's analysis, and formatting. Nothing fails,
// and every range sent back lies on character boundaries of the text it points into.
//
// Input: one byte of options, then the older text, the current text and the texts of "a.sp",
// "b.sp" and "lib/c.lib", separated by NUL bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend.hpp"
#include "convert.hpp"
#include "server/file_uri.hpp"
#include "server/format_edits.hpp"
#include "server/hover.hpp"
#include "server/navigation.hpp"
#include "spice/format.hpp"
#include "spice/hover_token.hpp"
#include "spice/includes.hpp"
#include "test_support/include_fixture.hpp"

namespace {

using fuzz::require;

// A position that the client can use: it names a character boundary of the text exactly.
void require_exact(std::string_view text, const net_vane::lsp::Position& position) {
    require(net_vane::offset_to_position(text, net_vane::position_to_offset(text, position)) == position);
}

void require_exact(std::string_view text, const net_vane::lsp::Range& range) {
    require_exact(text, range.start);
    require_exact(text, range.end);
    require(net_vane::position_to_offset(text, range.start) <= net_vane::position_to_offset(text, range.end));
}

void require_exact(std::string_view text, const std::vector<net_vane::lsp::DocumentSymbol>& symbols) {
    for (const auto& symbol : symbols) {
        require_exact(text, symbol.range);
        require_exact(text, symbol.selection_range);
        require_exact(text, symbol.children);
    }
}

// The outline converted as every other range is: each span's ends through offset_to_position.
void require_converted(std::string_view text, const std::vector<spice::OutlineSymbol>& outline,
                       const std::vector<net_vane::lsp::DocumentSymbol>& symbols) {
    require(outline.size() == symbols.size());
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const auto range = [text](const spice::Span& span) {
            return net_vane::lsp::Range{net_vane::offset_to_position(text, span.start),
                                        net_vane::offset_to_position(text, span.end)};
        };
        require(symbols[i].range == range(spice::outline_range(outline[i], text.size())));
        require(symbols[i].selection_range == range(outline[i].name_span));
        require(symbols[i].name == outline[i].name);
        require_converted(text, outline[i].children, symbols[i].children);
    }
}

// The text a location points into: the document's own, or that of an included document.
std::optional<std::string_view> text_of(const net_vane::lsp::Location& location, const std::string& uri,
                                        std::string_view text, const spice::IncludeContext& includes) {
    if (location.uri == uri) {
        return text;
    }
    for (const spice::IncludedDocument& document : includes.documents) {
        if (net_vane::path_to_file_uri(document.path) == location.uri) {
            return document.text();
        }
    }
    return std::nullopt;
}

// Every offset of a short text; a sample of a longer one, to keep each input fast.
std::vector<std::size_t> offsets_of(std::string_view text) {
    std::vector<std::size_t> offsets;
    const std::size_t step = text.size() / 512 + 1;
    for (std::size_t offset = 0; offset <= text.size() + 1; offset += step) {
        offsets.push_back(offset);
    }
    offsets.push_back(text.size());
    return offsets;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFolder folder;
    const std::optional<fuzz::Input> input = fuzz::split_input(data, size, 2 + fuzz::ScratchFolder::NAMES.size());
    if (!input) {
        return 0;
    }
    const std::uint8_t control = input->control;
    const std::vector<std::string_view>& texts = input->texts;
    const std::string_view older = texts[0];
    const std::string_view text = texts.size() > 1 ? texts[1] : texts[0];
    const std::vector<std::string_view> included(texts.begin() + std::min<std::ptrdiff_t>(2, texts.size()),
                                                 texts.end());

    const std::string uri = *net_vane::path_to_file_uri(folder.root() / "top.sp");
    const auto dialect = static_cast<spice::Dialect>(control % 3);
    net_vane::Settings settings;
    settings.library_paths = {folder.root() / "lib"};
    settings.max_depth = (control >> 2) & 0x07;
    const spice::AnalysisOptions options = net_vane::make_analysis_options(uri, dialect, settings);

    fuzz::MemoryLoader old_loader = fuzz::loader_for(folder, included);
    const spice::DocumentAnalysis old_analysis = spice::analyze_document(older, options, old_loader);
    fuzz::MemoryLoader loader = fuzz::loader_for(folder, included);
    const spice::DocumentAnalysis analysis = spice::analyze_document(text, options, loader);
    const spice::SymbolTable& symbols = analysis.analysis.symbols;
    const spice::IncludeContext& includes = analysis.includes;

    for (const std::size_t offset : offsets_of(text)) {
        if (const std::optional<spice::HoverToken> token = spice::hover_token(text, offset)) {
            fuzz::require_inside(token->span, text.size());
            static_cast<void>(net_vane::hover_markdown(*token, dialect, text, offset, old_analysis.analysis.symbols,
                                                       old_analysis.includes));
        }
        static_cast<void>(net_vane::symbol_summary(text, offset, old_analysis.analysis.symbols, old_analysis.includes));

        if (const auto location = net_vane::find_definition(uri, text, symbols, offset, &includes)) {
            const std::optional<std::string_view> target = text_of(*location, uri, text, includes);
            require(target.has_value());
            require_exact(*target, location->range);
        }
        const bool declaration = (control & 0x20) != 0;
        const std::vector<net_vane::lsp::Location> references =
            net_vane::find_references(uri, text, symbols, offset, declaration);
        for (std::size_t i = 0; i < references.size(); ++i) {
            require(references[i].uri == uri);
            require_exact(text, references[i].range);
            if (i > 0) {
                const auto& a = references[i - 1].range.start;
                const auto& b = references[i].range.start;
                require(a.line < b.line || (a.line == b.line && a.character <= b.character));
                require(!(references[i - 1].range == references[i].range));
            }
        }
    }

    const std::vector<net_vane::lsp::DocumentSymbol> outline = net_vane::to_document_symbols(symbols.outline, text);
    require_exact(text, outline);
    require_converted(text, symbols.outline, outline);
    // An outline of an older text still converts within the current one.
    require_exact(text, net_vane::to_document_symbols(old_analysis.analysis.symbols.outline, text));

    // Formatting answers one edit over the whole text that turns it into the formatted text.
    const std::uint32_t tab_size = (control & 0x40) != 0 ? UINT32_MAX : control >> 6;
    const std::vector<net_vane::lsp::TextEdit> edits = net_vane::format_edits(text, tab_size);
    const std::string formatted = spice::format_document(text, net_vane::editor_format_options(tab_size));
    if (formatted == text) {
        require(edits.empty());
    } else {
        require(edits.size() == 1);
        require(edits[0].range.start == net_vane::lsp::Position{});
        require_exact(text, edits[0].range.end);
        require(net_vane::position_to_offset(text, edits[0].range.end) == text.size());
        std::string applied(text);
        net_vane::lsp::TextDocumentContentChangeEvent change;
        change.range = edits[0].range;
        change.text = edits[0].new_text;
        net_vane::apply_change(applied, change);
        require(applied == formatted);
    }
    return 0;
}
