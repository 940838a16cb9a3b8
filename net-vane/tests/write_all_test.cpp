#include "support/write_all.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace net_vane {
namespace {

// A pipe holds far less than is written here, so every write is partial and the rest waits for
// the reader: the loop must carry on where each write stopped.
std::string through_a_pipe(const std::function<std::error_code(int)>& write) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    std::string received;
    std::thread reader([&] {
        char buffer[4096];
        for (ssize_t got; (got = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
            received.append(buffer, static_cast<std::size_t>(got));
        }
    });
    EXPECT_EQ(write(fds[1]), std::error_code());
    ::close(fds[1]);
    reader.join();
    ::close(fds[0]);
    return received;
}

TEST(WriteAll, EveryByteArrivesInOrderThroughPartialWrites) {
    std::string text(1'000'000, '\0');
    for (std::size_t k = 0; k < text.size(); ++k) {
        text[k] = static_cast<char>('a' + k % 26);
    }
    EXPECT_EQ(through_a_pipe([&](int fd) { return write_all(fd, text); }), text);
}

TEST(WriteAll, GatheredPartsArriveInOrderEmptyOnesAndMoreThanOneCallsWorth) {
    // Forty parts (more than one writev takes), some empty, some large.
    std::vector<std::string> pieces;
    std::string expected;
    for (std::size_t k = 0; k < 40; ++k) {
        pieces.push_back(k % 7 == 3 ? std::string()
                                    : std::string(k % 5 == 0 ? 100'000 : k + 1, static_cast<char>('A' + k % 26)));
        expected += pieces.back();
    }
    std::vector<std::string_view> parts(pieces.begin(), pieces.end());
    EXPECT_EQ(through_a_pipe([&](int fd) { return write_all_gathered(fd, parts); }), expected);
    for (const std::string_view part : parts) {
        EXPECT_TRUE(part.empty());
    }
}

TEST(WriteAll, AFailedWriteGivesItsError) {
    EXPECT_EQ(write_all(-1, "x"), std::make_error_code(std::errc::bad_file_descriptor));
    EXPECT_EQ(write_all(-1, ""), std::error_code());  // nothing to write: no call at all
}

}  // namespace
}  // namespace net_vane
