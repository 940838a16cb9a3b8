/*
 * Table-driven checks that file_uri_to_path accepts only file URIs for the local host,
 * percent-decodes them and drops any query or fragment. Further tests check base_directory and
 * check that path_to_file_uri round-trips back through file_uri_to_path. Each UriCase pairs an
 * input URI with the expected native path, or with nullopt where the conversion must refuse.
 */
#include "server/file_uri.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace net_vane {
namespace {

// One table row: the URI given to file_uri_to_path and the expected native path, where
// std::nullopt means the URI must be rejected.
struct UriCase {
    const char* uri;
    std::optional<std::string> path;
};

class FileUriToPath : public testing::TestWithParam<UriCase> {};

TEST_P(FileUriToPath, ConvertsOnlyLocalFileUris) {
    const auto path = file_uri_to_path(GetParam().uri);
    if (GetParam().path) {
        ASSERT_TRUE(path.has_value()) << GetParam().uri;
        EXPECT_EQ(path->native(), *GetParam().path);
    } else {
        // The streamed message is only evaluated when the expectation fails, that is when path
        // holds a value, so dereferencing it here reads the path that was wrongly produced.
        EXPECT_FALSE(path.has_value()) << GetParam().uri << " gave " << path->native();
    }
}

// Accepted rows have an empty authority or localhost in any letter case, the single-slash form, or
// the bare root; a query and fragment are dropped, and escapes are decoded byte for byte, so
// %C3%A9 gives the bytes C3 A9. Rejected rows have any other host, even a loopback address, a user
// part, an encoded NUL, another scheme, the empty string or a raw space.
INSTANTIATE_TEST_SUITE_P(
    Table, FileUriToPath,
    testing::Values(UriCase{"file:///proj/top.sp", "/proj/top.sp"}, UriCase{"file:///a%20b/c.sp", "/a b/c.sp"},
                    UriCase{"file:///caf%C3%A9.sp", "/caf\xC3\xA9.sp"}, UriCase{"FILE:///x", "/x"},
                    UriCase{"file://localhost/x/y", "/x/y"}, UriCase{"file://LocalHost/x", "/x"},
                    UriCase{"file:/x", "/x"}, UriCase{"file:///x?q=1#frag", "/x"}, UriCase{"file:///", "/"},
                    UriCase{"file://host/x", std::nullopt}, UriCase{"file://127.0.0.1/x", std::nullopt},
                    UriCase{"file://user@/x", std::nullopt}, UriCase{"file:///a%00b", std::nullopt},
                    UriCase{"untitled:x", std::nullopt}, UriCase{"untitled:Untitled-1", std::nullopt},
                    UriCase{"http://localhost/x", std::nullopt}, UriCase{"", std::nullopt},
                    UriCase{"not a uri", std::nullopt}, UriCase{"file:///a b", std::nullopt}));

TEST(BaseDirectory, IsTheParentOrDot) {
    EXPECT_EQ(base_directory("file:///proj/top.sp").native(), "/proj");
    EXPECT_EQ(base_directory("file:///top.sp").native(), "/");
    EXPECT_EQ(base_directory("file:///proj/sub/").native(), "/proj");
    EXPECT_EQ(base_directory("file:///").native(), ".");
    EXPECT_EQ(base_directory("untitled:x").native(), ".");
    EXPECT_EQ(base_directory("file://host/x/y.sp").native(), ".");
}

// A relative path has no file URI. The round-trip paths hold a space, a literal %25, # and ?, and
// non-ASCII bytes, and each must come back unchanged, so every one of these must survive the
// escaping.
TEST(PathToFileUri, EncodesAndRoundTrips) {
    EXPECT_EQ(path_to_file_uri("/a b/c.sp"), "file:///a%20b/c.sp");
    EXPECT_EQ(path_to_file_uri("relative/x.sp"), std::nullopt);
    for (const char* path : {"/proj/lib/models.sp", "/we ird/%25/#x?y.sp", "/caf\xC3\xA9/x"}) {
        const auto uri = path_to_file_uri(path);
        ASSERT_TRUE(uri.has_value()) << path;
        const auto back = file_uri_to_path(*uri);
        ASSERT_TRUE(back.has_value()) << *uri;
        EXPECT_EQ(back->native(), path) << *uri;
    }
}

}  // namespace
}  // namespace net_vane
