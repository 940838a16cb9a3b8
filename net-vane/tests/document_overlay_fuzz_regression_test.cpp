// The include loader sized its buffer from the file's reported size before reading a byte: a
// sparse file of a few terabytes named by an include directive made the server allocate that
// much and die. Files too large for any analysis to take are refused without being read.

#include "server/document_overlay.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>

#include "spice/include_resolution.hpp"
#include "test_support/temp_dir.hpp"

namespace net_vane {
namespace {

using test_support::TempDir;

TEST(DocumentOverlayFuzzRegression, HugeSparseFilesAreRefusedUnread) {
    const TempDir dir;
    const struct {
        const char* name;
        std::uintmax_t size;
    } cases[] = {
        {"terabytes.sp", std::uintmax_t{4} << 40},
        {"just_over_budget.sp", spice::DEFAULT_INCLUDE_LOAD_BUDGET + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path path = dir.write(c.name, "");
        std::error_code error;
        std::filesystem::resize_file(path, c.size, error);
        if (error) GTEST_SKIP() << "no sparse files here: " << error.message();

        EXPECT_EQ(read_regular_file(path), std::nullopt);
        OverlayLoader loader{DocumentOverlay{}};
        EXPECT_EQ(loader.load(path), std::nullopt);
        // Its size is told without reading it, so the analysis refuses it unread.
        EXPECT_EQ(loader.size(path), std::optional<std::uint64_t>(c.size));
    }
}

TEST(DocumentOverlayFuzzRegression, IncludeOfAHugeFileIsNotReadableAndTheRestIsAnalysed) {
    const TempDir dir;
    const std::filesystem::path big = dir.write("big.sp", "");
    std::error_code error;
    std::filesystem::resize_file(big, std::uintmax_t{4} << 40, error);
    if (error) GTEST_SKIP() << "no sparse files here: " << error.message();
    dir.write("small.sp", ".model nch nmos\n");

    spice::AnalysisOptions options;
    options.base_dir = dir.path();
    OverlayLoader loader{DocumentOverlay{}};
    const spice::DocumentAnalysis result =
        spice::analyze_document(".include big.sp\n.include small.sp\nM1 d g s b nch\n", options, loader);

    ASSERT_EQ(result.includes.documents.size(), 1U);
    EXPECT_EQ(result.includes.documents[0].text(), ".model nch nmos\n");
    ASSERT_EQ(result.analysis.diagnostics.size(), 1U);
    EXPECT_EQ(result.analysis.diagnostics[0].message,
              "include file not readable: '" + std::filesystem::canonical(big).string() + "'");
}

}  // namespace
}  // namespace net_vane
