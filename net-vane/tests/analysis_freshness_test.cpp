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
// store, whose generations stand for its text, version, dialect and settings.
class Freshness : public ::testing::Test {
public:
    Freshness() {
        root_ = fs::canonical(dir_.path());
        dir_.write("lib.sp", ".model nch nmos\n");
        lib_uri_ = *path_to_file_uri(root_ / "lib.sp");
        root_uri_ = *path_to_file_uri(root_ / "top.sp");
    }

    // Analyses with `open_lib` as the editor's text of lib.sp, if given.
    void analyse(std::optional<std::string> open_lib) {
        open_lib_ = std::move(open_lib);
        store_.emplace();
        store_->open(root_uri_, ".include lib.sp\n.include later.sp\n", 1);
        const std::optional<AnalysisSource> source = store_->analysis_source(root_uri_);
        StampedLoader loader(overlay());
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

    bool current() { return analysis_is_current(stored_, store_->analysis_source(root_uri_)->stamp, overlay()); }

    TempDir dir_;
    fs::path root_;
    std::string lib_uri_;
    std::string root_uri_;
    std::optional<std::string> open_lib_;
    std::optional<DocumentStore> store_;
    StoredAnalysis stored_;
};

TEST_F(Freshness, StoredAnalysisStandsUntilSomethingItReadChanges) {
    Settings deeper;
    deeper.max_depth = 3;
    struct Case {
        const char* what;
        std::optional<std::string> open_at_analysis;
        std::function<bool(Freshness&)> current_after_change;
        bool expected;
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
        analyse(c.open_at_analysis);
        EXPECT_EQ(c.current_after_change(*this), c.expected);
    }
}

}  // namespace
}  // namespace net_vane
