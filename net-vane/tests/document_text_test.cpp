// The one-pass road of a change notification against the plain one, edit after edit, on many
// random notifications: the texts must agree byte for byte, whatever the order of the edits.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "server/document_text.hpp"

namespace net_vane {
namespace {

// Pieces that stress the position rules: line ends with and without "\r", a two-unit
// character, a two-byte one and plain letters.
const std::vector<std::string> PIECES = {"a", "bc", "\n", "\r\n", "\xF0\x9F\x98\x80", "\xC3\xA9", " ", "x\ny"};

std::string random_text(std::mt19937& random, std::size_t pieces) {
    std::string text;
    for (std::size_t i = 0; i < pieces; ++i) text += PIECES[random() % PIECES.size()];
    return text;
}

lsp::Position random_position(std::mt19937& random) {
    return {static_cast<std::uint32_t>(random() % 8), static_cast<std::uint32_t>(random() % 12)};
}

// Edits as an editor's "replace all" sends them (each before the one before it), or at random.
std::vector<lsp::TextDocumentContentChangeEvent> random_changes(std::mt19937& random) {
    std::vector<lsp::TextDocumentContentChangeEvent> changes;
    const bool descending = random() % 2 == 0;
    lsp::Position last{8, 0};
    const std::size_t count = random() % 12;
    for (std::size_t i = 0; i < count; ++i) {
        lsp::TextDocumentContentChangeEvent change;
        if (random() % 16 == 0) {
            change.text = random_text(random, random() % 4);
            changes.push_back(std::move(change));
            continue;
        }
        lsp::Position start = random_position(random);
        lsp::Position end = random() % 4 == 0 ? random_position(random) : start;
        if (end.line < start.line || (end.line == start.line && end.character < start.character)) {
            std::swap(start, end);
        }
        if (descending && random() % 8 != 0) {
            end = {std::min(end.line, last.line),
                   end.line >= last.line ? std::min(end.character, last.character) : end.character};
            if (start.line > end.line || (start.line == end.line && start.character > end.character)) start = end;
            last = start;
        }
        change.range = lsp::Range{start, end};
        change.text = random_text(random, random() % 3);
        changes.push_back(std::move(change));
    }
    return changes;
}

TEST(ApplyChanges, AgreesWithApplyingEachEditInTurn) {
    std::mt19937 random(20261214);
    for (int round = 0; round < 20000; ++round) {
        const std::string original = random_text(random, random() % 24);
        const std::vector<lsp::TextDocumentContentChangeEvent> changes = random_changes(random);
        std::string expected = original;
        for (const auto& change : changes) apply_change(expected, change);
        const SharedText before = make_document_text(original);
        const SharedText after = apply_changes(before, changes);
        ASSERT_EQ(after->string(), expected) << "round " << round;
        ASSERT_EQ(after->index().position(after->string().size()),
                  offset_to_position(after->string(), after->string().size()));
    }
}

TEST(ApplyChanges, WithoutEditsTheTextIsShared) {
    const SharedText text = make_document_text("R1 a b 1k\n");
    EXPECT_EQ(apply_changes(text, {}), text);
}

}  // namespace
}  // namespace net_vane
