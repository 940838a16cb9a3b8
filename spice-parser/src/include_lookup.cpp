/*
 * Answers lookups over the documents that include resolution gathered: where a name is defined
 * among the included files, and which included file, and which section header, an offset on a root
 * include directive points to. Both functions walk context.documents in order, and include_link_at
 * matches a link from context.links to a document by path.
 */
#include "spice/include_resolution.hpp"
#include "spice/includes.hpp"

namespace spice {

std::optional<IncludedDefinition> find_definition_in_includes(const IncludeContext& context, std::string_view name) {
    // A model anywhere, exact or binned, wins over a subcircuit in an earlier document.
    for (const IncludedDocument& document : context.documents) {
        // Within one document an exact model definition is tried before a binned one that answers
        // for the same name.
        std::optional<Span> span = definition_of(document.symbols(), NameKind::Model, name);
        if (!span) {
            span = model_bin_of(document.symbols(), name);
        }
        if (span) {
            return IncludedDefinition{&document, NameKind::Model, *span};
        }
    }
    // Subcircuits are searched only when no document defines a model of that name, exact or
    // binned.
    for (const IncludedDocument& document : context.documents) {
        if (const std::optional<Span> span = definition_of(document.symbols(), NameKind::Subckt, name)) {
            return IncludedDefinition{&document, NameKind::Subckt, *span};
        }
    }
    return std::nullopt;
}

std::optional<IncludeTarget> include_link_at(const IncludeContext& context, std::size_t offset) {
    const IncludeLink* found = nullptr;
    bool on_section = false;
    for (const IncludeLink& link : context.links) {
        // The section span counts only for a `.lib` link; the first link whose path span or
        // section span holds the offset wins.
        const bool in_section = link.is_lib && link.section_span.contains(offset);
        if (in_section || link.path_span.contains(offset)) {
            found = &link;
            on_section = in_section;
            break;
        }
    }
    if (found == nullptr) {
        return std::nullopt;
    }
    const IncludedDocument* target = nullptr;
    for (const IncludedDocument& document : context.documents) {
        // The first document loaded from that path is taken, whatever section it was loaded for.
        if (document.path == found->target) {
            target = &document;
            break;
        }
    }
    if (target == nullptr) {
        return std::nullopt;
    }
    // A default Span is returned unless the offset lay on the section name and the target has a
    // matching header.
    Span span{};
    if (on_section && found->section) {
        if (const std::optional<Span> header = find_lib_section_header(target->text(), *found->section)) {
            span = *header;
        }
    }
    return IncludeTarget{target, span};
}

}  // namespace spice
