#pragma once

// The methods the protocol layer knows: the fourteen routed to the server, the two it handles
// itself, and the standard methods answered by default.

#include <cstdint>
#include <optional>
#include <string_view>

namespace net_vane::lsp {

enum class MethodKind : std::uint8_t { request, notification };

enum class Route : std::uint8_t {
    initialize,
    initialized,
    shutdown,
    did_open,
    did_change,
    did_close,
    definition,
    references,
    hover,
    document_symbol,
    formatting,
    range_formatting,
    did_change_configuration,
    did_change_watched_files,
    exit,
    cancel_request,
    by_default,  // a standard method this server does not implement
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
