/*
 * Owns tree-sitter trees and runs the tree-sitter-spice grammar over a text. ParseTree holds one
 * TSTree and deletes it on reset, on destruction or on move assignment. parse_tree makes a new
 * parser for each call and checks the grammar's version. It ends the process through fail_internal
 * on an incompatible grammar or a failed parse, so callers never receive a null tree.
 */
#include <tree_sitter/api.h>
#include <tree_sitter/tree-sitter-spice.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "analyze_internal.hpp"
#include "spice/internal_failure.hpp"

namespace spice {

ParseTree& ParseTree::operator=(ParseTree&& other) noexcept {
    if (this != &other) {
        // The held tree is freed before the other's is taken, and the source is left null so that
        // only one owner deletes it.
        reset();
        tree_ = other.tree_;
        other.tree_ = nullptr;
    }
    return *this;
}

ParseTree::~ParseTree() { reset(); }

void ParseTree::reset() noexcept {
    if (tree_ != nullptr) {
        ts_tree_delete(tree_);
        tree_ = nullptr;
    }
}

const TSLanguage* spice_language() noexcept { return tree_sitter_spice(); }

void set_language_or_exit(TSParser* parser, const TSLanguage* language) {
    const std::uint32_t version = ts_language_version(language);
    // The grammar's version must lie in the range this runtime reads, and the parser must accept
    // it; otherwise the process exits with both limits in its message.
    if (version < TREE_SITTER_MIN_COMPATIBLE_LANGUAGE_VERSION || version > TREE_SITTER_LANGUAGE_VERSION ||
        !ts_parser_set_language(parser, language)) {
        fail_internal("tree-sitter-spice language: Incompatible language version " + std::to_string(version) +
                      ". Expected minimum " + std::to_string(TREE_SITTER_MIN_COMPATIBLE_LANGUAGE_VERSION) +
                      ", maximum " + std::to_string(TREE_SITTER_LANGUAGE_VERSION));
    }
}

ParseTree parse_tree(std::string_view text) {
    // Deletes the parser when the function returns; copying is barred so that it is deleted only
    // once.
    struct Parser {
        TSParser* value = ts_parser_new();
        Parser() = default;
        Parser(const Parser&) = delete;
        Parser& operator=(const Parser&) = delete;
        ~Parser() { ts_parser_delete(value); }
    } parser;
    set_language_or_exit(parser.value, spice_language());

    // The library counts bytes in 32 bits; it reads no further than that.
    const auto length =
        static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), std::numeric_limits<std::uint32_t>::max()));
    TSTree* tree = ts_parser_parse_string_encoding(parser.value, nullptr, text.data(), length, TSInputEncodingUTF8);
    if (tree == nullptr) {
        fail_internal("parse succeeds");
    }
    return ParseTree(tree);
}

// An error node carries tree-sitter's built-in error symbol, which is the largest TSSymbol value.
bool ts_node_is_error(TSNode node) noexcept { return ts_node_symbol(node) == static_cast<TSSymbol>(-1); }

}  // namespace spice
