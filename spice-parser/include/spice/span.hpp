#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace spice {

// A byte range into one document's UTF-8 text. Slicing treats `end` as exclusive; a position
// test includes both ends, so a cursor just after a name still "touches" it.
struct Span {
    std::size_t start = 0;
    std::size_t end = 0;

    [[nodiscard]] constexpr bool contains(std::size_t offset) const noexcept {
        return start <= offset && offset <= end;
    }
    friend constexpr bool operator==(const Span&, const Span&) = default;
};

enum class Severity : std::uint8_t { Error = 0, Warning = 1 };

struct NetlistDiagnostic {
    std::string message;
    std::optional<std::string> code;
    Span span;
    Severity severity = Severity::Error;
    // Set only on include problems found inside an included file: the path span, in the root
    // text, of the root directive through which that file was reached. `span` itself lies in
    // the included file's text, so this is where the problem can be shown in the root.
    std::optional<Span> root_span;

    friend bool operator==(const NetlistDiagnostic&, const NetlistDiagnostic&) = default;
};

}  // namespace spice
