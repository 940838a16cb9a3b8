#include "server/document_text.hpp"

#include <vector>

namespace net_vane {

namespace {

// Edits of one run, in the order they came: each lies before (or touches the start of) the
// one before it, so in reverse they are in text order and do not overlap.
class EditRun {
public:
    // Whether `range` means on the text before the run what it means on the text the run's
    // edits leave: the run changes nothing before the start of its last edit, so a position
    // found before that start is the same, and one found at it only if finding it did not
    // look at the byte there.
    [[nodiscard]] bool keeps_meaning(const PositionIndex::Resolved& start,
                                     const PositionIndex::Resolved& end) const noexcept {
        return edits_.empty() || (fits(start) && fits(end));
    }

    void add(std::size_t start, std::size_t end, const std::string& text) { edits_.push_back({start, end, &text}); }
    [[nodiscard]] bool empty() const noexcept { return edits_.empty(); }

    // The text with every edit of the run applied, in one pass over `before`.
    [[nodiscard]] SharedText apply(std::string_view before) {
        std::size_t size = before.size();
        for (const Edit& edit : edits_) size = size - (edit.end - edit.start) + edit.text->size();
        std::string after;
        after.reserve(size);
        std::size_t copied = 0;
        for (auto edit = edits_.rbegin(); edit != edits_.rend(); ++edit) {
            after.append(before.substr(copied, edit->start - copied));
            after.append(*edit->text);
            copied = edit->end;
        }
        after.append(before.substr(copied));
        edits_.clear();
        return make_document_text(std::move(after));
    }

private:
    struct Edit {
        std::size_t start;
        std::size_t end;
        const std::string* text;
    };

    [[nodiscard]] bool fits(const PositionIndex::Resolved& at) const noexcept {
        const std::size_t frontier = edits_.back().start;
        return at.offset < frontier || (at.offset == frontier && !at.clamped);
    }

    std::vector<Edit> edits_;
};

}  // namespace

SharedText make_document_text(std::string text) { return std::make_shared<const DocumentText>(std::move(text)); }

void apply_change(std::string& text, const lsp::TextDocumentContentChangeEvent& change) {
    if (!change.range) {
        text = change.text;
        return;
    }
    const std::size_t start = position_to_offset(text, change.range->start);
    const std::size_t end = position_to_offset(text, change.range->end);
    if (start <= end && end <= text.size()) text.replace(start, end - start, change.text);
}

SharedText apply_changes(SharedText text, std::span<const lsp::TextDocumentContentChangeEvent> changes) {
    // A change without a range replaces whatever the changes before it made.
    std::size_t first = 0;
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (!changes[i].range) first = i;
    }
    if (!changes.empty() && !changes[first].range) text = make_document_text(changes[first++].text);

    EditRun run;
    for (const auto& change : changes.subspan(first)) {
        PositionIndex::Resolved start = text->index().resolve(change.range->start);
        PositionIndex::Resolved end = text->index().resolve(change.range->end);
        if (!run.keeps_meaning(start, end)) {
            text = run.apply(text->view());
            start = text->index().resolve(change.range->start);
            end = text->index().resolve(change.range->end);
        }
        if (start.offset <= end.offset) run.add(start.offset, end.offset, change.text);
    }
    if (!run.empty()) text = run.apply(text->view());
    return text;
}

}  // namespace net_vane
