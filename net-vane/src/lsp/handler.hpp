#pragma once

// The server's side of the protocol: one operation per routed method. The serving loop calls
// them one at a time on the main thread, each with its decoded parameters; a request's
// operation returns its result, std::nullopt answering null. An operation that throws ends the
// process (an invariant failed); problems in the input are answered as data, never thrown.

#include <optional>
#include <vector>

#include "lsp/protocol.hpp"
#include "lsp/protocol_writer.hpp"

namespace net_vane::lsp {

class ProtocolHandler {
public:
    ProtocolHandler() = default;
    ProtocolHandler(const ProtocolHandler&) = delete;
    ProtocolHandler& operator=(const ProtocolHandler&) = delete;
    virtual ~ProtocolHandler() = default;

    virtual InitializeResult initialize(const InitializeParams& params) = 0;
    virtual void initialized(const InitializedParams& params) = 0;
    virtual void shutdown() = 0;
    // Takes the parameters whole: the document's text moves into the server instead of being
    // copied, which on a netlist of many megabytes is time and a peak of memory.
    virtual void did_open(DidOpenTextDocumentParams params) = 0;
    virtual void did_change(const DidChangeTextDocumentParams& params) = 0;
    virtual void did_close(const DidCloseTextDocumentParams& params) = 0;
    virtual std::optional<Location> definition(const DefinitionParams& params) = 0;
    virtual std::optional<std::vector<Location>> references(const ReferenceParams& params) = 0;
    virtual std::optional<Hover> hover(const HoverParams& params) = 0;
    // Written straight from the document's outline: a large netlist's would not fit in memory as
    // DocumentSymbol records beside its JSON.
    virtual std::optional<DirectResult> document_symbol(const DocumentSymbolParams& params) = 0;
    virtual std::optional<std::vector<TextEdit>> formatting(const DocumentFormattingParams& params) = 0;
    virtual std::optional<std::vector<TextEdit>> range_formatting(const DocumentRangeFormattingParams& params) = 0;
    virtual void did_change_configuration(const DidChangeConfigurationParams& params) = 0;
    virtual void did_change_watched_files(const DidChangeWatchedFilesParams& params) = 0;
};

}  // namespace net_vane::lsp
