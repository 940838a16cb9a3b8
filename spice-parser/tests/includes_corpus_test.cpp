// Every netlist of the real-world corpus, analysed from its own folder: each include that
// resolves upstream must resolve here too. The only "not found" / "not readable" warnings
// allowed are the ones listed below, each for a reason that lies in the corpus itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "spice/includes.hpp"

namespace spice {
namespace {

namespace fs = std::filesystem;

const fs::path corpus_dir{NET_VANE_CORPUS_DIR};

std::optional<std::string> read_file(const fs::path& path) {
    std::error_code error;
    if (!fs::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class DiskLoader : public FileLoader {
public:
    std::optional<std::string> load(const fs::path& path) override { return read_file(path); }
};

struct Allowed {
    const char* folder;   // source folder of the corpus the entry belongs to
    const char* root;     // regex over the netlist's corpus-relative path
    const char* message;  // regex over the whole diagnostic message
    const char* reason;
};

// clang-format off
const std::vector<Allowed> allowed{
    // Paths that only mean something on another machine or to a shell.
    {"ngspice", R"(ngspice/examples/(SkywaterOpenSourcePDK|IHPOpenSourcePDK|xspice/see)/.*)",
     R"(include file not found: '[A-Za-z]:\\.*')", "Windows drive path"},
    {"spicelib", R"(spicelib/examples/testfiles/DC sweep\.net)", R"(include file not found: 'C:\\Users\\.*')",
     "Windows drive path into the LTspice install"},
    {"xyce_regression", R"(xyce_regression/Netlists/Certification_Tests/BUG_1325_SON/Win/.*)",
     R"(include file not found: '(C:[^\\/].*|[^']*\\[^']*)')", "Windows drive-relative path or backslash separators"},
    {"xyce_regression", R"(xyce_regression/Netlists/XDM/PSPICE/.*|xyce_regression/Netlists/XDM/HSPICE/.*)",
     R"(include file not found: '[^']*\\[^']*')", "backslash separators of a PSpice/HSPICE export"},
    {"ngspice", R"(ngspice/examples/(IHPOpenSourcePDK/19-stage-ro|pss/19-nand-ro-IHP_ctrl)\.cir)",
     R"(include file not found: '\$PDK_ROOT/.*')", "environment variables are not expanded"},
    {"align", R"(align/CircuitsDatabase/Sized_Netlists/.*)", R"(include file not found: '/project/design-kits/.*')",
     "absolute path on the author's machine"},
    // Case-only mismatch: the file is OPA1611.LIB.
    {"ngspice", R"(ngspice/examples/optran/(models/opa1612c-dual\.lib|HiPass3opamps_optran\.cir))",
     R"(include file not found: 'opa1611\.lib')", "file name differs in case only"},
    // Files missing upstream or produced at run time.
    {"ngspice", R"(ngspice/examples/p-to-n-examples/(relax_osc_st|Optimos_out)\.cir)",
     R"(include file not found: '(Opamps_Comparators_ST|OptiMOS5_30V_PSpice)\.lib')", "missing upstream"},
    {"ngspice", R"(ngspice/examples/various/i\(xxx\)_tests\.cir)", R"(include file not found: 'modelcard\.nmos')",
     "missing upstream"},
    {"gf180mcu_fd_pr", R"(gf180mcu_fd_pr/models/(ngspice|xyce)/testing/.*/device_netlists[^/]*/[^/]*)",
     R"(include file not found: '(\.\./)+(180MCU_SPICE_hspice/)?(design|sm141064)\.(ngspice|xyce)')",
     "Jinja test-bench templates, run from a generated folder"},
    {"align", R"(align/CircuitsDatabase/Generalized_Testbenches/.*)", R"(include file not found: 'HSPICE_MODELS\.lib')",
     "the HSPICE model library is not in the source"},
    {"align", R"(align/benchmarks/testbenches/.*/tb\.sp)", R"(include file not found: 'extracted\.spice')",
     "written by the layout flow at run time"},
    {"spicelib", R"(spicelib/examples/testfiles/(all_elements_lt|opamptest)\.net)",
     R"(include file not found: '(standard\.(bjt|dio|jft|mos)|ADI1\.lib|UniversalOpAmp2\.lib)')",
     "libraries that ship with LTspice"},
    {"xyce_regression", R"(xyce_regression/Netlists/Certification_Tests/BUG_294_SON/bjt_load\.cir)",
     R"(include file not found: 'bjt\.ic')", "written by bjt_save.cir at run time"},
    {"xyce_regression", R"(xyce_regression/Netlists/Certification_Tests/BUG_387_SON/bug_387\.cir)",
     R"(include file not found: 'nom\.lib')", "missing upstream"},
    {"xyce_regression", R"(xyce_regression/Netlists/Certification_Tests/BUG_834/inv(1_tran|2)\.cir)",
     R"(include file not found: '(nmos_3_2\.mod|pmos_3_2\.mod|lib\.h)')", "missing upstream"},
    // Include problems on purpose.
    {"xyce_regression", R"(xyce_regression/Netlists/Certification_Tests/BUG_785_SON/lib_file_is_missing\.cir)",
     R"(include file not found: 'bogo1?\.lib')", "missing on purpose"},
    {"xyce_regression", R"(xyce_regression/Netlists/Certification_Tests/BUG_785_SON/lib_file_is_a_dir\.cir)",
     R"(include file not readable: '.*/Certification_Tests(/BUG_785_SON)?')", "a directory on purpose"},
    {"xyce_regression",
     R"(xyce_regression/Netlists/Certification_Tests/BUG_1325_SON/)"
     R"((bad_inc_lib_paths\.cir|sub1/include_with_bogo_line))",
     R"(include file not found: '[^']*bogo[^']*')", "missing on purpose"},
    {"xyce_regression", R"(xyce_regression/Netlists/Message/Input/CircuitBlock_parseIncludeFile_.*\.cir)",
     R"(include file not found: 'plugh\.lib')", "missing on purpose"},
    // Xyce also looks next to the top-level netlist and in the working directory; these test
    // that fallback with files the snapshot does not hold.
    {"xyce_regression",
     R"(xyce_regression/Netlists/Certification_Tests/BUG_1325_SON/(inc_lib_file_relative_path\.cir|sub1/include1))",
     R"(include file not found: 'sub1/sub2/(include2|lib2)_path_rel_top')", "Xyce's top-level fallback"},
    {"xyce_regression",
     R"(xyce_regression/Netlists/Certification_Tests/BUG_1325_SON/top_level/)"
     R"((top_level_file_path\.cir|sub1/include_sub1))",
     R"(include file not found: 'tl_include[234]')", "Xyce's top-level and working-directory fallback"},
};
// clang-format on

bool is_netlist(const fs::path& relative) {
    // The corpus's own notes and the license texts of each source are no netlists.
    const std::string name = relative.filename().string();
    if (relative == "MANIFEST.md" || relative == "simulatable.txt") {
        return false;
    }
    for (const char* prefix : {"LICENSE", "License", "COPYING", "README"}) {
        if (name.rfind(prefix, 0) == 0) {
            return false;
        }
    }
    return true;
}

std::vector<fs::path> netlists_in(const std::string& folder) {
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::recursive_directory_iterator it(corpus_dir / folder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_regular_file(error) && is_netlist(fs::relative(it->path(), corpus_dir))) {
            files.push_back(it->path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

struct Source {
    const char* folder;
    bool has_includes;
};

void PrintTo(const Source& source, std::ostream* out) { *out << source.folder; }

class CorpusIncludes : public ::testing::TestWithParam<Source> {};

TEST_P(CorpusIncludes, EveryIncludeThatResolvesUpstreamResolves) {
    const std::string folder = GetParam().folder;
    const std::vector<fs::path> files = netlists_in(folder);
    ASSERT_FALSE(files.empty()) << "no corpus at " << (corpus_dir / folder);

    std::vector<std::size_t> uses(allowed.size(), 0);
    std::vector<std::string> unexpected;
    std::size_t documents = 0;
    for (const fs::path& file : files) {
        const std::optional<std::string> text = read_file(file);
        ASSERT_TRUE(text.has_value()) << file;
        AnalysisOptions options;
        options.base_dir = canonical_or_raw(file.parent_path());
        DiskLoader loader;
        const DocumentAnalysis result = analyze_document(*text, options, loader);
        documents += result.includes.documents.size();

        const std::string relative = fs::relative(file, corpus_dir).string();
        for (const NetlistDiagnostic& diagnostic : result.includes.diagnostics) {
            if (diagnostic.code != "spice/include-not-found") {
                continue;
            }
            bool explained = false;
            for (std::size_t i = 0; i < allowed.size(); ++i) {
                if (allowed[i].folder == folder && std::regex_match(relative, std::regex(allowed[i].root)) &&
                    std::regex_match(diagnostic.message, std::regex(allowed[i].message))) {
                    ++uses[i];
                    explained = true;
                    break;
                }
            }
            if (!explained) {
                unexpected.push_back(relative + ": " + diagnostic.message);
            }
        }
    }

    if (GetParam().has_includes) {
        EXPECT_GT(documents, 0U) << "no include of " << folder << " resolved at all";
    }
    for (const std::string& line : unexpected) {
        ADD_FAILURE() << line;
    }
    // An entry that no longer matches means a problem on purpose went unreported.
    for (std::size_t i = 0; i < allowed.size(); ++i) {
        if (allowed[i].folder == folder) {
            EXPECT_GT(uses[i], 0U) << "unused allowance (" << allowed[i].reason << "): " << allowed[i].root << " / "
                                   << allowed[i].message;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, CorpusIncludes,
                         ::testing::Values(Source{"ngspice", true}, Source{"sky130_fd_pr", true},
                                           Source{"gf180mcu_fd_pr", true}, Source{"ihp_sg13g2", true},
                                           Source{"xyce_regression", true}, Source{"align", false},
                                           Source{"besd", false}, Source{"spicelib", true}),
                         [](const ::testing::TestParamInfo<Source>& info) { return std::string(info.param.folder); });

}  // namespace
}  // namespace spice
