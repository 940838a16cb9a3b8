#pragma once

// What the tests of `format` under injected faults share: an input that the formatter changes
// on every line, the temporary files that a rewrite left beside a file, and the program started
// through /bin/sh, which first sets up the fault (a file-size limit, an ignored signal, a
// closed descriptor).

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace net_vane::test_support {

// `count` element lines, each of which the formatter changes (its columns are realigned).
inline std::string lines_to_reformat(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "R" + std::to_string(i) + " in  out 1k ; load\n";
    }
    return text;
}

// The names of the temporary files that a rewrite of `file_name` left in `dir`.
inline std::vector<std::string> temporary_files_left(const std::filesystem::path& dir, std::string_view file_name) {
    const std::string prefix = "." + std::string(file_name) + ".net-vane.";
    std::vector<std::string> names;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().filename().native().starts_with(prefix)) {
            names.push_back(entry.path().filename().native());
        }
    }
    return names;
}

// The arguments of /bin/sh that run the shell command `setup`, then `program` with `args`
// and the shell redirection `redirection` applied to it.
inline std::vector<std::string> shell_arguments(std::string_view setup, const std::string& program,
                                                std::string_view redirection, const std::vector<std::string>& args) {
    std::vector<std::string> full{"-c", std::string(setup) + "exec \"$0\" \"$@\"" + std::string(redirection), program};
    full.insert(full.end(), args.begin(), args.end());
    return full;
}

}  // namespace net_vane::test_support
