/*
 * Splits the text into lines at "\n", passes each line that could be a mark to script_mark, and
 * records a span for every control mark up to the next endc mark. The spans come out sorted by
 * position and never overlap, because a control mark is only taken while no script is open.
 * in_control_script relies on that order for its binary search over the spans.
 */
#include "control_script.hpp"

#include <algorithm>
#include <cstring>

#include "spice/text.hpp"

namespace spice {

namespace {

// Steps over consecutive white-space runs as white_space_length_at measures them, and returns
// text.size() when nothing else follows.
std::size_t skip_white_space(std::string_view text, std::size_t pos) noexcept {
    while (pos < text.size()) {
        const std::size_t n = white_space_length_at(text, pos);
        if (n == 0) {
            break;
        }
        pos += n;
    }
    return pos;
}

}  // namespace

ScriptMark script_mark(std::string_view line) noexcept {
    std::size_t pos = skip_white_space(line, 0);
    if (pos == line.size() || line[pos] != '.') {
        return ScriptMark::None;
    }
    // Any number of dots is skipped, so «..endc» reads as endc, while a line holding only dots
    // leaves an empty keyword and gives None.
    while (pos < line.size() && line[pos] == '.') {
        ++pos;
    }
    pos = skip_white_space(line, pos);
    std::size_t end = pos;
    // The keyword ends at the first white space or at the line end, so ".control foo" still marks
    // but ".controlx" does not.
    while (end < line.size() && white_space_length_at(line, end) == 0) {
        ++end;
    }
    const std::string_view keyword = line.substr(pos, end - pos);
    if (equals_ignore_ascii_case(keyword, "control")) {
        return ScriptMark::Control;
    }
    if (equals_ignore_ascii_case(keyword, "endc")) {
        return ScriptMark::Endc;
    }
    return ScriptMark::None;
}

std::vector<Span> control_scripts(std::string_view text) {
    std::vector<Span> scripts;
    bool open = false;
    for (std::size_t start = 0; start < text.size();) {
        const void* const newline = std::memchr(text.data() + start, '\n', text.size() - start);
        const std::size_t end = newline == nullptr
                                    ? text.size()
                                    : static_cast<std::size_t>(static_cast<const char*>(newline) - text.data());
        const std::size_t next = newline == nullptr ? text.size() : end + 1;
        // Most lines begin with a letter at once; only a "." after the indentation can mark.
        const auto first = static_cast<unsigned char>(text[start]);
        // These are exactly the bytes that could begin a mark: a dot, space, tab, 0x0A to 0x0D, or
        // any byte from 0x80 up, which is left for script_mark to judge.
        if (first == '.' || first == ' ' || first == '\t' || first >= 0x80 || (first >= 0x0A && first <= 0x0D)) {
            const ScriptMark mark = script_mark(text.substr(start, end - start));
            // A control mark inside an open script and an endc mark outside one are both ignored.
            // For example, ".control\nlet a=1\n.endc\n" gives the span {9, 17}.
            if (!open && mark == ScriptMark::Control) {
                open = true;
                // The end is the text end until an endc mark closes the span.
                scripts.push_back(Span{next, text.size()});
            } else if (open && mark == ScriptMark::Endc) {
                open = false;
                scripts.back().end = start;
            }
        }
        start = next;
    }
    return scripts;
}

bool in_control_script(const std::vector<Span>& scripts, std::size_t offset) noexcept {
    // The end is exclusive, so an offset at the start of the endc line lies outside the script.
    const auto after =
        std::partition_point(scripts.begin(), scripts.end(), [&](const Span& script) { return script.end <= offset; });
    return after != scripts.end() && after->start <= offset;
}

}  // namespace spice
