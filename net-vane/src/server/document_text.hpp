#pragma once

// One version of an open document's text, with the line index that converts its positions. A
// version never changes once made: every analysis, request and overlay that needs the text
// shares it through a `SharedText` instead of copying it, and an edit makes a new version.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "convert.hpp"
#include "lsp/protocol.hpp"

namespace net_vane {

class DocumentText {
public:
    explicit DocumentText(std::string text) : text_(std::move(text)), index_(text_) {}
    // The index points into `text_`: the object never moves.
    DocumentText(const DocumentText&) = delete;
    DocumentText& operator=(const DocumentText&) = delete;

    [[nodiscard]] std::string_view view() const noexcept { return text_; }
    [[nodiscard]] const std::string& string() const noexcept { return text_; }
    [[nodiscard]] const PositionIndex& index() const noexcept { return index_; }

private:
    std::string text_;
    PositionIndex index_;
};

using SharedText = std::shared_ptr<const DocumentText>;

[[nodiscard]] SharedText make_document_text(std::string text);

// Applies one content change to a text: a range edit (UTF-16 positions, clamped) replaces
// that range, a start after its end leaves the text alone, and no range replaces everything.
void apply_change(std::string& text, const lsp::TextDocumentContentChangeEvent& change);

// The text that applying `changes` one after another with apply_change leaves, each edit's
// positions taken on the text that the edits before it left. Runs of edits whose positions
// provably mean the same on the text before the run (each lying wholly before the edits that
// precede it, as an editor's "replace all" sends them) are applied in one pass; any other
// edit starts a new run. Nothing changes hands when no edit applies: `text` itself is returned.
[[nodiscard]] SharedText apply_changes(SharedText text, std::span<const lsp::TextDocumentContentChangeEvent> changes);

}  // namespace net_vane
