#pragma once

// The corpus convention, for every test that needs the external corpus of real netlists.
//
// The corpus lives outside the repository, at NET_VANE_CORPUS_DIR (a CMake cache path, by
// default ../shared/corpus beside the source tree). A clone of the project alone has no corpus,
// and its tests must still pass; CI must never pass without it. So:
//
//   - When the corpus folder is absent, a corpus test is SKIPPED with one line saying why
//     ("corpus not found at PATH (NET_VANE_CORPUS_DIR): ..."), and ctest reports it as skipped.
//   - When the environment has CI=true (as .ci/run's environment does), the corpus is required:
//     a missing corpus FAILS the test, and scripts/test.sh fails the run if any test labelled
//     "corpus" was skipped all the same.
//
// A C++ corpus test starts with one line, which declares the corpus path or skips (or fails):
//
//     TEST(Something, OverTheCorpus) {
//         NET_VANE_CORPUS_OR_SKIP(root);        // const std::filesystem::path root
//         for (const auto& entry : fs::recursive_directory_iterator(root)) ...
//     }
//
// It may also stand in SetUp() of a fixture. Its ctest entries carry the label "corpus"
// (net_vane_add_tests gives it to every *corpus*_test.cpp; other registrations add it
// themselves). Scripts follow the same rule: tests/simulation/simulate_formatted.py prints the
// reason and exits 77 (registered with SKIP_RETURN_CODE 77), or exits 1 when CI=true.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace net_vane::test_corpus {

// The configured corpus folder.
inline std::filesystem::path configured_dir() {
#ifdef NET_VANE_CORPUS_DIR
    return std::filesystem::path(NET_VANE_CORPUS_DIR);
#else
    return {};
#endif
}

// CI=true: the corpus must be there, and a skipped corpus test is a failure.
inline bool required() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string_view(ci) == "true";
}

// The corpus folder when it is there, with ".." resolved; empty when it is absent.
inline std::filesystem::path found_dir() {
    const std::filesystem::path dir = configured_dir();
    std::error_code error;
    if (dir.empty() || !std::filesystem::is_directory(dir, error)) {
        return {};
    }
    const std::filesystem::path canonical = std::filesystem::canonical(dir, error);
    return error ? dir : canonical;
}

// The one line that says why a corpus test did not run.
inline std::string missing_reason() {
    const std::string where = configured_dir().empty() ? std::string("(not configured)") : configured_dir().string();
    return "corpus not found at " + where +
           " (NET_VANE_CORPUS_DIR): " + (required() ? "CI=true requires the corpus" : "corpus test skipped");
}

}  // namespace net_vane::test_corpus

// Declares `const std::filesystem::path var`, the corpus folder; when the corpus is absent,
// skips the test with the reason, or fails it when CI=true.
#define NET_VANE_CORPUS_OR_SKIP(var)                                        \
    const std::filesystem::path var = ::net_vane::test_corpus::found_dir(); \
    if (var.empty()) {                                                      \
        if (::net_vane::test_corpus::required()) {                          \
            GTEST_FAIL() << ::net_vane::test_corpus::missing_reason();      \
        }                                                                   \
        GTEST_SKIP() << ::net_vane::test_corpus::missing_reason();          \
    }                                                                       \
    static_cast<void>(0)
