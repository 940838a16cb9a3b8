#pragma once

// Where the command line writes its output and its reports. Every write is checked: a stream
// that cannot be written ends the program with status 101 (see PrintFailure), never silently.

#include <stdexcept>
#include <string>
#include <string_view>

namespace net_vane {

// Thrown when standard output or standard error cannot be written. `what()` is the whole
// report, "failed printing to {stream}: {error}".
class PrintFailure : public std::runtime_error {
public:
    PrintFailure(std::string_view stream, int error_number);
};

class Console {
public:
    Console() = default;
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;
    virtual ~Console() = default;

    // Both throw PrintFailure when the text cannot be written whole.
    virtual void out(std::string_view text) = 0;
    virtual void err(std::string_view text) = 0;
};

// The process's standard output and standard error, written unbuffered with write(2), so that
// a failure shows at the write that caused it.
class StdConsole final : public Console {
public:
    void out(std::string_view text) override;
    void err(std::string_view text) override;
    // Closes standard output and reports a failure the close reveals (delayed write errors).
    void close_out();
};

}  // namespace net_vane
