// Whole-document analysis over a root text and three included files, all chosen by the fuzzer:
// the files exist (empty) in a scratch folder so that paths resolve, and an in-memory loader
// hands out the fuzzer's texts. Every span lies inside the text it points into, and the
// lookups over the include context stay inside the included texts.
//
// Input: one byte of options, then the root text and the texts of "a.sp", "b.sp" and
// "lib/c.lib", separated by NUL bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "spice/includes.hpp"
#include "test_support/include_fixture.hpp"

namespace {

using fuzz::require;
using fuzz::require_inside;

void require_inside(const std::vector<spice::OutlineSymbol>& outline, std::size_t size) {
    for (const auto& entry : outline) {
        require_inside(entry.name_span, size);
        require_inside(entry.statement_span, size);
        if (entry.ends_span) {
            require_inside(*entry.ends_span, size);
        }
        require_inside(entry.children, size);
    }
}

void require_inside(const spice::SymbolTable& symbols, std::size_t size) {
    for (const auto& occurrence : symbols.occurrences) {
        require_inside(occurrence.name_span, size);
        require_inside(occurrence.statement_span, size);
    }
    require_inside(symbols.outline, size);
    for (const auto* map : {&symbols.definitions, &symbols.references}) {
        for (const auto& [key, spans] : *map) {
            for (const auto& span : spans) {
                require_inside(span, size);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const fuzz::ScratchFolder folder;
    const std::optional<fuzz::Input> input = fuzz::split_input(data, size, 1 + fuzz::ScratchFolder::NAMES.size());
    if (!input) {
        return 0;
    }
    const std::uint8_t control = input->control;
    const std::vector<std::string_view>& texts = input->texts;
    const std::string_view root_text = texts.front();
    fuzz::MemoryLoader loader = fuzz::loader_for(folder, std::vector(texts.begin() + 1, texts.end()));

    spice::AnalysisOptions options;
    options.base_dir = folder.root();
    options.library_paths = {folder.root() / "lib"};
    options.max_depth = control & 0x07;
    options.extracted_byte_threshold = (control & 0x08) != 0 ? 64 : spice::DEFAULT_EXTRACTED_BYTE_THRESHOLD;
    options.dialect = static_cast<spice::Dialect>((control >> 4) % 3);
    options.analysis_mode = static_cast<spice::AnalysisMode>((control >> 6) % 3);

    const spice::DocumentAnalysis result = spice::analyze_document(root_text, options, loader);
    const std::size_t root_size = root_text.size();
    std::size_t largest_included = 0;
    for (std::size_t i = 1; i < texts.size(); ++i) {
        largest_included = std::max(largest_included, texts[i].size());
    }

    require_inside(result.analysis.symbols, root_size);
    for (std::size_t i = 0; i < result.analysis.diagnostics.size(); ++i) {
        const spice::NetlistDiagnostic& diagnostic = result.analysis.diagnostics[i];
        // A problem inside an included file points into that file; its root span into the root.
        if (diagnostic.root_span) {
            require_inside(*diagnostic.root_span, root_size);
            require_inside(diagnostic.span, largest_included);
        } else {
            require_inside(diagnostic.span, root_size);
        }
        if (i > 0) {
            const spice::Span& a = result.analysis.diagnostics[i - 1].span;
            const spice::Span& b = diagnostic.span;
            require(a.start < b.start || (a.start == b.start && a.end <= b.end));
            // The merged list holds no two neighbours alike in place and message.
            require(!(a == b && result.analysis.diagnostics[i - 1].message == diagnostic.message));
        }
    }

    const spice::IncludeContext& includes = result.includes;
    for (const spice::IncludedDocument& document : includes.documents) {
        require_inside(document.symbols(), document.text().size());
    }
    for (const spice::IncludeLink& link : includes.links) {
        require_inside(link.path_span, root_size);
        if (link.is_lib) {
            require_inside(link.section_span, root_size);
        }
    }
    for (std::size_t offset = 0; offset <= root_size; ++offset) {
        if (const auto target = spice::include_link_at(includes, offset)) {
            require_inside(target->span, target->document->text().size());
        }
    }
    for (const auto& occurrence : result.analysis.symbols.occurrences) {
        if (const auto found = spice::find_definition_in_includes(includes, occurrence.name)) {
            require_inside(found->name_span, found->document->text().size());
        }
    }
    return 0;
}
