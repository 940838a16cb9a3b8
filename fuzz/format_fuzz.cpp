// The formatter must return for every input, keep every non-white-space character in order
// (directive keywords may change ASCII case; continuation marks move), and stay within a bound
// of the input's size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "spice/format.hpp"
#include "test_support/significant_characters.hpp"

using spice::test_support::significant_characters;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) {
        return 0;
    }
    spice::FormatOptions options;
    options.indent = data[0] % 8;
    options.max_width = data[1] % 2 == 0 ? 120 : data[1];
    options.directive_case = static_cast<spice::DirectiveCase>(data[2] % 3);
    options.align = data[3] % 2 == 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 4, size - 4);

    const std::string formatted = spice::format_document(text, options);

    if (significant_characters(formatted) != significant_characters(text)) {
        std::abort();
    }
    // Growth comes only from column padding (at most the widest token per column and line),
    // wrap marks, indents and line endings: never more than quadratic in the input.
    const std::size_t n = text.size() + 1;
    if (formatted.size() > n * (n + 16) + 4096) {
        std::abort();
    }
    return 0;
}
