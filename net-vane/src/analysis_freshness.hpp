#pragma once

// Whether a stored analysis still answers for its document: nothing it read has changed since
// it was made, so navigation can use it instead of analysing again.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <unordered_map>

#include "document_overlay.hpp"
#include "settings.hpp"
#include "spice/dialect.hpp"
#include "spice/include_reads.hpp"
#include "spice/includes.hpp"

namespace net_vane {

// What a stored analysis was made from besides the document's text (which was the document's
// text when the analysis was stored, and has not changed while this record is kept).
struct AnalysisInputs {
    std::int32_t version = 0;
    spice::Dialect dialect = spice::Dialect::Hspice;
    Settings settings;
    spice::IncludeReads reads;
};

// The open documents' texts under the paths the overlay would hold them (the URI's path and
// its canonical form); views into texts that the caller keeps unchanged while this is used.
using OpenTexts = std::unordered_map<std::filesystem::path, std::string_view, PathHash>;
void add_open_text(OpenTexts& texts, std::string_view uri, std::string_view text);

// True when an analysis made now would read what the stored one read: the same version,
// dialect and settings; each file it read from disk still not open and with the same stamp;
// each open text it used still open with the same text (the text kept in `includes`); each
// path it probed and did not find still missing.
[[nodiscard]] bool analysis_is_current(const AnalysisInputs& stored, const spice::IncludeContext& includes,
                                       std::int32_t version, spice::Dialect dialect, const Settings& settings,
                                       const OpenTexts& open_texts);

}  // namespace net_vane
