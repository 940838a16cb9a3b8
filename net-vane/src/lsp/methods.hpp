#pragma once

// The methods the protocol layer knows: the fourteen routed to the server, the two it handles
// itself, and the standard methods answered by default.

#include <cstdint>
#include <optional>
#include <string_view>

namespace net_vane::lsp {

enum class MethodKind : std::uint8_t { Request, Notification };

enum class Route : std::uint8_t {
    Initialize,
    Initialized,
    Shutdown,
    DidOpen,
    DidChange,
    DidClose,
    Definition,
    References,
    Hover,
    DocumentSymbol,
    Formatting,
    RangeFormatting,
    DidChangeConfiguration,
    DidChangeWatchedFiles,
    Exit,
    CancelRequest,
    ByDefault,  // a standard method this server does not implement
};

struct KnownMethod {
    std::string_view name;
    MethodKind kind;
    Route route;
};

// The method's entry in a constant table: its `name` views static text, valid for the whole run.
// Reentrant.
[[nodiscard]] std::optional<KnownMethod> find_method(std::string_view name) noexcept;

}  // namespace net_vane::lsp
