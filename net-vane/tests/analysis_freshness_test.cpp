#include "analysis_freshness.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "file_uri.hpp"
#include "stamped_loader.hpp"
#include "support/temp_dir.hpp"

namespace net_vane {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

// A root that reads lib.sp and probes for later.sp, analysed once; each case then changes one
// thing and asks whether the stored analysis still stands.
class Freshness : public ::testing::Test {
public:
    Freshness() {
        root_ = fs::canonical(dir_.path());
        dir_.write("lib.sp", ".model nch nmos\n");
        lib_uri_ = *path_to_file_uri(root_ / "lib.sp");
    }

    // Analyses with `open_lib` as the editor's text of lib.sp, if given.
    void analyse(std::optional<std::string> open_lib) {
        open_lib_ = std::move(open_lib);
        DocumentOverlay overlay;
        if (open_lib_) add_to_overlay(overlay, lib_uri_, *open_lib_);
        StampedLoader loader(std::move(overlay));
        spice::AnalysisOptions options;
        options.base_dir = root_;
        spice::DocumentAnalysis result =
            spice::analyze_document(".include lib.sp\n.include later.sp\n", options, loader);
        includes_ = std::move(result.includes);
        stored_ = AnalysisInputs{1, spice::Dialect::Hspice, Settings{}, std::move(result.reads)};
    }

    bool current(std::int32_t version = 1, spice::Dialect dialect = spice::Dialect::Hspice,
                 const Settings& settings = Settings{}) {
        OpenTexts open;
        if (open_lib_) add_open_text(open, lib_uri_, *open_lib_);
        return analysis_is_current(stored_, includes_, version, dialect, settings, open);
    }

    TempDir dir_;
    fs::path root_;
    std::string lib_uri_;
    std::optional<std::string> open_lib_;
    spice::IncludeContext includes_;
    AnalysisInputs stored_;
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
        {"another version", std::nullopt, [](Freshness& f) { return f.current(2); }, false},
        {"another dialect", std::nullopt, [](Freshness& f) { return f.current(1, spice::Dialect::Ngspice); }, false},
        {"other settings", std::nullopt, [&](Freshness& f) { return f.current(1, spice::Dialect::Hspice, deeper); },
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
