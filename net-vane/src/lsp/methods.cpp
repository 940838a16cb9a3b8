#include "lsp/methods.hpp"

#include <array>

namespace net_vane::lsp {
namespace {

constexpr auto request = MethodKind::request;
constexpr auto notification = MethodKind::notification;

constexpr std::array<KnownMethod, 65> known_methods{{
    {"initialize", request, Route::initialize},
    {"initialized", notification, Route::initialized},
    {"shutdown", request, Route::shutdown},
    {"textDocument/didOpen", notification, Route::did_open},
    {"textDocument/didChange", notification, Route::did_change},
    {"textDocument/didClose", notification, Route::did_close},
    {"textDocument/definition", request, Route::definition},
    {"textDocument/references", request, Route::references},
    {"textDocument/hover", request, Route::hover},
    {"textDocument/documentSymbol", request, Route::document_symbol},
    {"textDocument/formatting", request, Route::formatting},
    {"textDocument/rangeFormatting", request, Route::range_formatting},
    {"workspace/didChangeConfiguration", notification, Route::did_change_configuration},
    {"workspace/didChangeWatchedFiles", notification, Route::did_change_watched_files},
    {"exit", notification, Route::exit},
    {"$/cancelRequest", notification, Route::cancel_request},
    {"textDocument/willSave", notification, Route::by_default},
    {"textDocument/willSaveWaitUntil", request, Route::by_default},
    {"textDocument/didSave", notification, Route::by_default},
    {"textDocument/declaration", request, Route::by_default},
    {"textDocument/typeDefinition", request, Route::by_default},
    {"textDocument/implementation", request, Route::by_default},
    {"textDocument/prepareCallHierarchy", request, Route::by_default},
    {"callHierarchy/incomingCalls", request, Route::by_default},
    {"callHierarchy/outgoingCalls", request, Route::by_default},
    {"textDocument/prepareTypeHierarchy", request, Route::by_default},
    {"typeHierarchy/supertypes", request, Route::by_default},
    {"typeHierarchy/subtypes", request, Route::by_default},
    {"textDocument/documentHighlight", request, Route::by_default},
    {"textDocument/documentLink", request, Route::by_default},
    {"documentLink/resolve", request, Route::by_default},
    {"textDocument/codeLens", request, Route::by_default},
    {"codeLens/resolve", request, Route::by_default},
    {"textDocument/foldingRange", request, Route::by_default},
    {"textDocument/selectionRange", request, Route::by_default},
    {"textDocument/semanticTokens/full", request, Route::by_default},
    {"textDocument/semanticTokens/full/delta", request, Route::by_default},
    {"textDocument/semanticTokens/range", request, Route::by_default},
    {"textDocument/inlineValue", request, Route::by_default},
    {"textDocument/inlayHint", request, Route::by_default},
    {"inlayHint/resolve", request, Route::by_default},
    {"textDocument/moniker", request, Route::by_default},
    {"textDocument/completion", request, Route::by_default},
    {"completionItem/resolve", request, Route::by_default},
    {"textDocument/diagnostic", request, Route::by_default},
    {"workspace/diagnostic", request, Route::by_default},
    {"textDocument/signatureHelp", request, Route::by_default},
    {"textDocument/codeAction", request, Route::by_default},
    {"codeAction/resolve", request, Route::by_default},
    {"textDocument/documentColor", request, Route::by_default},
    {"textDocument/colorPresentation", request, Route::by_default},
    {"textDocument/onTypeFormatting", request, Route::by_default},
    {"textDocument/rename", request, Route::by_default},
    {"textDocument/prepareRename", request, Route::by_default},
    {"textDocument/linkedEditingRange", request, Route::by_default},
    {"workspace/symbol", request, Route::by_default},
    {"workspaceSymbol/resolve", request, Route::by_default},
    {"workspace/didChangeWorkspaceFolders", notification, Route::by_default},
    {"workspace/willCreateFiles", request, Route::by_default},
    {"workspace/didCreateFiles", notification, Route::by_default},
    {"workspace/willRenameFiles", request, Route::by_default},
    {"workspace/didRenameFiles", notification, Route::by_default},
    {"workspace/willDeleteFiles", request, Route::by_default},
    {"workspace/didDeleteFiles", notification, Route::by_default},
    {"workspace/executeCommand", request, Route::by_default},
}};

}  // namespace

std::optional<KnownMethod> find_method(std::string_view name) noexcept {
    for (const KnownMethod& method : known_methods) {
        if (method.name == name) {
            return method;
        }
    }
    return std::nullopt;
}

}  // namespace net_vane::lsp
