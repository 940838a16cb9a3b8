// Lays out one statement's tokens in lines of at most `limit` characters.

#include <algorithm>

#include "format_internal.hpp"

namespace spice::format_detail {

StatementWrapper::StatementWrapper(std::string& out, const Settings& settings,
                                   const std::vector<std::uint32_t>& widths) noexcept
    : out_(out), settings_(settings), widths_(widths) {}

std::size_t StatementWrapper::pad_width(std::size_t index) const noexcept {
    const std::size_t width = widths_[index];
    return index + 1 < widths_.size() ? width + 1 : width;
}

void StatementWrapper::write_token(FormatToken token, bool is_keyword) {
    if (!is_keyword) {
        out_.append(token.text);
        return;
    }
    out_.push_back('.');
    const std::size_t start = out_.size();
    out_.append(token.text);
    const DirectiveCase mode = settings_.directive_case;
    if (mode == DirectiveCase::Preserve) {
        return;
    }
    for (std::size_t i = start; i < out_.size(); ++i) {
        out_[i] = mode == DirectiveCase::Upper ? ascii_upper(out_[i]) : ascii_lower(out_[i]);
    }
}

void StatementWrapper::add(FormatToken token, bool is_keyword) {
    // A keyword is written with its dot.
    const std::size_t chars = token.chars + (is_keyword ? 1 : 0);
    const bool padded = !widths_.empty() && !wrapped_;
    // Pad widths are at least the token's byte length, so never below its character count.
    const std::size_t piece = padded ? std::max(pad_width(index_), chars) : chars;

    if (index_ == 0) {
        write_token(token, is_keyword);
        out_.append(piece - chars, ' ');
        line_chars_ = piece;
        trailing_pad_ = piece - chars;
    } else if (padded && line_chars_ + piece <= settings_.limit) {
        write_token(token, is_keyword);
        out_.append(piece - chars, ' ');
        line_chars_ += piece;
        trailing_pad_ = piece - chars;
    } else if (!padded && line_chars_ - trailing_pad_ + 1 + chars <= settings_.limit) {
        out_.resize(out_.size() - trailing_pad_);
        out_.push_back(' ');
        write_token(token, is_keyword);
        line_chars_ = line_chars_ - trailing_pad_ + 1 + chars;
        trailing_pad_ = 0;
    } else {
        out_.resize(out_.size() - trailing_pad_);
        out_.append(settings_.line_ending);
        out_.push_back('+');
        out_.append(settings_.indent, ' ');
        write_token(token, is_keyword);
        line_chars_ = 1 + settings_.indent + chars;
        trailing_pad_ = 0;
        wrapped_ = true;
    }
    ++index_;
}

void StatementWrapper::finish(std::optional<std::string_view> comment) {
    out_.resize(out_.size() - trailing_pad_);
    trailing_pad_ = 0;
    if (comment) {
        out_.append("  ");
        out_.append(*comment);
    }
    out_.append(settings_.line_ending);
}

}  // namespace spice::format_detail
