#pragma once

// The "spice/include-not-found" warnings that the real netlists earn by themselves, each with
// its reason: paths that mean something only on another machine, files the kits do not ship,
// and problems the corpus holds on purpose. Shared by the library-level and the server-level
// corpus tests.

#include <vector>

namespace corpus {

struct IncludeAllowance {
    const char* folder;   // source folder of the corpus the entry belongs to
    const char* root;     // regex over the netlist's corpus-relative path
    const char* message;  // regex over the whole diagnostic message
    const char* reason;
};

// clang-format off
inline const std::vector<IncludeAllowance> INCLUDE_ALLOWANCES{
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

}  // namespace corpus
