/*
 * Holds the constant table that maps each method name the protocol layer recognises to whether it
 * is a request or a notification, and to the route that handles it. find_method scans that table
 * by exact name and returns a copy of the entry. The entry's name views a string literal, so it
 * stays valid for the whole run. Nothing changes the table after start, so lookups from any thread
 * read the same rows.
 */
#include "lsp/methods.hpp"

#include <array>

namespace net_vane::lsp {
namespace {

// These short aliases only keep the rows readable; each row reads name, kind, route.
constexpr auto REQUEST = MethodKind::Request;
constexpr auto NOTIFICATION = MethodKind::Notification;

// The declared size must equal the number of rows. More rows fail to compile, while fewer would
// leave value-initialized entries with an empty name, kind Request and route Initialize, which
// find_method would then return for an empty method name. The rows are the fourteen methods with a
// route of their own, then Exit and CancelRequest, then the forty-nine standard methods answered
// by default: 65 in all. Row order matters only if a name repeats, since the first match wins.
constexpr std::array<KnownMethod, 65> KNOWN_METHODS{{
    {"initialize", REQUEST, Route::Initialize},
    {"initialized", NOTIFICATION, Route::Initialized},
    {"shutdown", REQUEST, Route::Shutdown},
    {"textDocument/didOpen", NOTIFICATION, Route::DidOpen},
    {"textDocument/didChange", NOTIFICATION, Route::DidChange},
    {"textDocument/didClose", NOTIFICATION, Route::DidClose},
    {"textDocument/definition", REQUEST, Route::Definition},
    {"textDocument/references", REQUEST, Route::References},
    {"textDocument/hover", REQUEST, Route::Hover},
    {"textDocument/documentSymbol", REQUEST, Route::DocumentSymbol},
    {"textDocument/formatting", REQUEST, Route::Formatting},
    {"textDocument/rangeFormatting", REQUEST, Route::RangeFormatting},
    {"workspace/didChangeConfiguration", NOTIFICATION, Route::DidChangeConfiguration},
    {"workspace/didChangeWatchedFiles", NOTIFICATION, Route::DidChangeWatchedFiles},
    {"exit", NOTIFICATION, Route::Exit},
    {"$/cancelRequest", NOTIFICATION, Route::CancelRequest},
    {"textDocument/willSave", NOTIFICATION, Route::ByDefault},
    {"textDocument/willSaveWaitUntil", REQUEST, Route::ByDefault},
    {"textDocument/didSave", NOTIFICATION, Route::ByDefault},
    {"textDocument/declaration", REQUEST, Route::ByDefault},
    {"textDocument/typeDefinition", REQUEST, Route::ByDefault},
    {"textDocument/implementation", REQUEST, Route::ByDefault},
    {"textDocument/prepareCallHierarchy", REQUEST, Route::ByDefault},
    {"callHierarchy/incomingCalls", REQUEST, Route::ByDefault},
    {"callHierarchy/outgoingCalls", REQUEST, Route::ByDefault},
    {"textDocument/prepareTypeHierarchy", REQUEST, Route::ByDefault},
    {"typeHierarchy/supertypes", REQUEST, Route::ByDefault},
    {"typeHierarchy/subtypes", REQUEST, Route::ByDefault},
    {"textDocument/documentHighlight", REQUEST, Route::ByDefault},
    {"textDocument/documentLink", REQUEST, Route::ByDefault},
    {"documentLink/resolve", REQUEST, Route::ByDefault},
    {"textDocument/codeLens", REQUEST, Route::ByDefault},
    {"codeLens/resolve", REQUEST, Route::ByDefault},
    {"textDocument/foldingRange", REQUEST, Route::ByDefault},
    {"textDocument/selectionRange", REQUEST, Route::ByDefault},
    {"textDocument/semanticTokens/full", REQUEST, Route::ByDefault},
    {"textDocument/semanticTokens/full/delta", REQUEST, Route::ByDefault},
    {"textDocument/semanticTokens/range", REQUEST, Route::ByDefault},
    {"textDocument/inlineValue", REQUEST, Route::ByDefault},
    {"textDocument/inlayHint", REQUEST, Route::ByDefault},
    {"inlayHint/resolve", REQUEST, Route::ByDefault},
    {"textDocument/moniker", REQUEST, Route::ByDefault},
    {"textDocument/completion", REQUEST, Route::ByDefault},
    {"completionItem/resolve", REQUEST, Route::ByDefault},
    {"textDocument/diagnostic", REQUEST, Route::ByDefault},
    {"workspace/diagnostic", REQUEST, Route::ByDefault},
    {"textDocument/signatureHelp", REQUEST, Route::ByDefault},
    {"textDocument/codeAction", REQUEST, Route::ByDefault},
    {"codeAction/resolve", REQUEST, Route::ByDefault},
    {"textDocument/documentColor", REQUEST, Route::ByDefault},
    {"textDocument/colorPresentation", REQUEST, Route::ByDefault},
    {"textDocument/onTypeFormatting", REQUEST, Route::ByDefault},
    {"textDocument/rename", REQUEST, Route::ByDefault},
    {"textDocument/prepareRename", REQUEST, Route::ByDefault},
    {"textDocument/linkedEditingRange", REQUEST, Route::ByDefault},
    {"workspace/symbol", REQUEST, Route::ByDefault},
    {"workspaceSymbol/resolve", REQUEST, Route::ByDefault},
    {"workspace/didChangeWorkspaceFolders", NOTIFICATION, Route::ByDefault},
    {"workspace/willCreateFiles", REQUEST, Route::ByDefault},
    {"workspace/didCreateFiles", NOTIFICATION, Route::ByDefault},
    {"workspace/willRenameFiles", REQUEST, Route::ByDefault},
    {"workspace/didRenameFiles", NOTIFICATION, Route::ByDefault},
    {"workspace/willDeleteFiles", REQUEST, Route::ByDefault},
    {"workspace/didDeleteFiles", NOTIFICATION, Route::ByDefault},
    {"workspace/executeCommand", REQUEST, Route::ByDefault},
}};

}  // namespace

// A linear scan comparing whole names exactly and case-sensitively, so "textdocument/hover" finds
// nothing; each call makes at most 65 comparisons.
std::optional<KnownMethod> find_method(std::string_view name) noexcept {
    for (const KnownMethod& method : KNOWN_METHODS) {
        if (method.name == name) {
            return method;
        }
    }
    // A name not in the table gives nothing rather than a ByDefault entry, so only the listed
    // standard methods get the default answer.
    return std::nullopt;
}

}  // namespace net_vane::lsp
