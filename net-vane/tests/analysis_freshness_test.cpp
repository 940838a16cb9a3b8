#include "server/analysis_freshness.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "server/document_store.hpp"
#include "server/file_uri.hpp"
#include "server/stamped_loader.hpp"
#include "test_support/temp_dir.hpp"

namespace net_vane {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

// A root that reads lib.sp and probes for later.sp, analysed once; each case then changes one
// thing and asks whether the stored analysis still stands. The root is open in a document
// store, whose generations stand for its text, version, dialect and settings. Files are stamped
// as on a file system whose clock ticks once a minute, so that every file's times read
// FILE_TIME, and a rewrite of the same size keeps its stamp; the real-time clock reads `now_`.
class Freshness : public ::testing::Test {
public:
    Freshness() {
        root_ = fs::canonical(dir_.path());
        dir_.write("lib.sp", ".model nch nmos\n");
        lib_uri_ = *path_to_file_uri(root_ / "lib.sp");
        root_uri_ = *path_to_file_uri(root_ / "top.sp");
    }

    static constexpr std::int64_t FILE_TIME = 1'000'000'000'000'000'000;

    // Analyses with `open_lib` as the editor's text of lib.sp, if given, `read_after` past the
    // files' times.
    void analyse(std::optional<std::string> open_lib, std::chrono::nanoseconds read_after) {
        open_lib_ = std::move(open_lib);
        now_ = FILE_TIME + read_after.count();
        store_.emplace();
        store_->open(root_uri_, ".include lib.sp\n.include later.sp\n", 1);
        const std::optional<AnalysisSource> source = store_->analysis_source(root_uri_);
        StampedLoader loader(overlay(), stamper_);
        spice::AnalysisOptions options;
        options.base_dir = root_;
        spice::DocumentAnalysis result = spice::analyze_document(source->text->view(), options, loader);
        stored_ = StoredAnalysis{std::move(result.analysis.symbols), std::move(result.includes), source->stamp,
                                 std::move(result.reads)};
    }

    [[nodiscard]] DocumentOverlay overlay() const {
        DocumentOverlay overlay;
        if (open_lib_) add_to_overlay(overlay, lib_uri_, std::make_shared<const std::string>(*open_lib_));
        return overlay;
    }

    bool current() {
        return analysis_is_current(stored_, store_->analysis_source(root_uri_)->stamp, overlay(), stamper_);
    }

    TempDir dir_;
    fs::path root_;
    std::string lib_uri_;
    std::string root_uri_;
    std::optional<std::string> open_lib_;
    std::optional<DocumentStore> store_;
    StoredAnalysis stored_;
    std::int64_t now_ = 0;
    const FileStamper stamper_{[](const fs::path& path) {
                                   std::optional<spice::FileStamp> stamp = examine_file(path);
                                   if (stamp) stamp->modified_ns = stamp->changed_ns = FILE_TIME;
                                   return stamp;
                               },
                               [this] { return now_; }};
};

TEST_F(Freshness, StoredAnalysisStandsUntilSomethingItReadChanges) {
    Settings deeper;
    deeper.max_depth = 3;
    using std::chrono::hours;
    using std::chrono::milliseconds;
    struct Case {
        const char* what;
        std::optional<std::string> open_at_analysis;
        std::function<bool(Freshness&)> current_after_change;
        bool expected;
        std::chrono::nanoseconds read_after = hours(1);
    };
    const Case cases[] = {
        {"nothing changes", std::nullopt, [](Freshness& f) { return f.current(); }, true},
        {"another version", std::nullopt,
         [](Freshness& f) {
             f.store_->change(f.root_uri_, 2, {});
             return f.current();
         },
         false},
        {"another dialect", std::nullopt,
         [](Freshness& f) {
             f.store_->set_dialect(spice::Dialect::Ngspice);
             return f.current();
         },
         false},
        {"other settings", std::nullopt,
         [&](Freshness& f) {
             f.store_->set_settings(deeper);
             return f.current();
         },
         false},
        {"the included file is rewritten", std::nullopt,
         [](Freshness& f) {
             f.dir_.write("lib.sp", ".model nch pmos level=3\n");
             return f.current();
         },
         false},
        {"the included file is opened", std::nullopt,
         [](Freshness& f) {
             f.open_lib_ = ".model nch nmos\n";
             return f.current();
         },
         false},
        {"a probed file appears", std::nullopt,
         [](Freshness& f) {
             f.dir_.write("later.sp", "");
             return f.current();
         },
         false},
        {"an open include keeps its text", ".model x nmos\n", [](Freshness& f) { return f.current(); }, true},
        // Read within two seconds of the file's times: the read may predate a rewrite in the
        // same tick, which the stamp cannot show.
        {"a same-size rewrite in the tick of a racy read", std::nullopt,
         [](Freshness& f) {
             f.dir_.write("lib.sp", ".model pch nmos\n");
             return f.current();
         },
         false, milliseconds(1999)},
        {"nothing changes after a racy read", std::nullopt, [](Freshness& f) { return f.current(); }, false,
         milliseconds(500)},
        {"nothing changes after a read two seconds after the file's times", std::nullopt,
         [](Freshness& f) { return f.current(); }, true, milliseconds(2000)},
        {"an open include is edited", ".model x nmos\n",
         [](Freshness& f) {
             f.open_lib_ = ".model y nmos\n";
             return f.current();
         },
         false},
        {"an open include is closed", ".model x nmos\n",
         [](Freshness& f) {
             f.open_lib_.reset();
             return f.current();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir_.write("lib.sp", ".model nch nmos\n");
        fs::remove(root_ / "later.sp");
        analyse(c.open_at_analysis, c.read_after);
        EXPECT_EQ(c.current_after_change(*this), c.expected);
    }
}

}  // namespace
}  // namespace net_vane
