#pragma once

// Whether a stored analysis still answers for its document: nothing it read has changed since
// it was made, so navigation can use it instead of analysing again.

#include "server/document_overlay.hpp"
#include "server/document_store.hpp"
#include "server/file_stamp.hpp"

namespace net_vane {

// True when an analysis made now would read what the stored one read: it was made from the
// current document and configuration generations (`current`: text, version, dialect and
// settings); each file it read from disk is still not open and has the same stamp as
// `stamper` gives now, and was not racy when it was read; each open text it used is still open
// with the same text (the text kept in its includes); each path it probed and did not find is
// still missing. `open_texts` is the overlay a fresh analysis would read.
[[nodiscard]] bool analysis_is_current(const StoredAnalysis& stored, const AnalysisStamp& current,
                                       const DocumentOverlay& open_texts, const FileStamper& stamper);

}  // namespace net_vane
