// Lays out one statement's tokens in lines of at most `limit` characters.

#include <algorithm>

#include "format_internal.hpp"

namespace spice::format_detail {

StatementWrapper::StatementWrapper(OutputBuffer& out, const Settings& settings,
                                   const std::vector<std::uint32_t>& widths) noexcept
    : out_(out), settings_(settings), widths_(widths) {}

// A column's width plus one separating space, except for the last column, which has no space after
// it. For example, widths {3, 5} give 4 for index 0 and 5 for index 1.
std::size_t StatementWrapper::pad_width(std::size_t index) const noexcept {
    const std::size_t width = widths_[index];
    return index + 1 < widths_.size() ? width + 1 : width;
}

void StatementWrapper::write_token(FormatToken token, bool is_keyword) {
    if (!is_keyword) {
        out_.put(token.text);
        return;
    }
    out_.put('.');
    out_.put(token.text);
    const DirectiveCase mode = settings_.directive_case;
    if (mode == DirectiveCase::Preserve) {
        return;
    }
    // Changes the case in place over the keyword bytes just written, leaving the dot before them
    // as it is.
    char* const end = out_.cursor();
    for (char* c = end - token.text.size(); c != end; ++c) {
        *c = mode == DirectiveCase::Upper ? ascii_upper(*c) : ascii_lower(*c);
    }
}

void StatementWrapper::add(FormatToken token, bool is_keyword) {
    // A keyword is written with its dot.
    const std::size_t chars = token.chars + (is_keyword ? 1 : 0);
    // Columns are padded only until the statement first wraps. After that, tokens are separated by
    // single spaces.
    const bool padded = !widths_.empty() && !wrapped_;
    // Pad widths are at least the token's byte length, so never below its character count.
    const std::size_t piece = padded ? std::max(pad_width(index_), chars) : chars;

    // The first token always starts the line, whatever the limit.
    if (index_ == 0) {
        write_token(token, is_keyword);
        out_.put_spaces(piece - chars);
        line_chars_ = piece;
        trailing_pad_ = piece - chars;
    } else if (padded && line_chars_ + piece <= settings_.limit) {
        write_token(token, is_keyword);
        out_.put_spaces(piece - chars);
        line_chars_ += piece;
        trailing_pad_ = piece - chars;
    } else if (!padded && line_chars_ - trailing_pad_ + 1 + chars <= settings_.limit) {
        out_.drop(trailing_pad_);
        out_.put(' ');
        write_token(token, is_keyword);
        line_chars_ = line_chars_ - trailing_pad_ + 1 + chars;
        trailing_pad_ = 0;
    } else {
        out_.drop(trailing_pad_);
        out_.put(settings_.line_ending);
        out_.put('+');
        out_.put_spaces(settings_.indent);
        write_token(token, is_keyword);
        line_chars_ = 1 + settings_.indent + chars;
        trailing_pad_ = 0;
        wrapped_ = true;
    }
    ++index_;
}

void StatementWrapper::finish(std::optional<std::string_view> comment) {
    // Removing the last pad keeps trailing spaces off the line. The comment is placed two spaces
    // after the code without being checked against the limit.
    out_.drop(trailing_pad_);
    trailing_pad_ = 0;
    if (comment) {
        out_.put("  ");
        out_.put(*comment);
    }
    out_.put(settings_.line_ending);
}

}  // namespace spice::format_detail
