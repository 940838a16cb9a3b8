#pragma once

// What the fuzz targets over whole documents share: a scratch folder holding three empty
// files, so that include paths resolve, an in-memory loader that hands out the fuzzer's texts
// for them, and the split of one input into a control byte and NUL-separated texts.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <stdlib.h>

#include "spice/includes.hpp"
#include "spice/span.hpp"

namespace fuzz {

inline void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

inline void require_inside(const spice::Span& span, std::size_t size) {
    require(span.start <= span.end && span.end <= size);
}

// The folder with "a.sp", "b.sp" and "lib/c.lib"; removed when the process ends.
class ScratchFolder {
public:
    static constexpr std::array<std::string_view, 3> NAMES = {"a.sp", "b.sp", "lib/c.lib"};

    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "net_vane_fuzz.XXXXXX").string();
        require(::mkdtemp(pattern.data()) != nullptr);
        root_ = std::filesystem::canonical(pattern);
        std::filesystem::create_directory(root_ / "lib");
        for (const std::string_view name : NAMES) {
            std::ofstream(root_ / name).flush();
        }
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    [[nodiscard]] const std::filesystem::path& root() const noexcept { return root_; }

private:
    std::filesystem::path root_;
};

class MemoryLoader final : public spice::FileLoader {
public:
    explicit MemoryLoader(std::map<std::filesystem::path, std::string> files) : files_(std::move(files)) {}

    std::optional<std::string> load(const std::filesystem::path& path) override {
        const auto found = files_.find(path);
        if (found == files_.end()) {
            return std::nullopt;
        }
        return found->second;
    }

private:
    std::map<std::filesystem::path, std::string> files_;
};

// Up to `count` texts separated by NUL bytes; the last one takes the rest of the input.
inline std::vector<std::string_view> split_texts(std::string_view input, std::size_t count) {
    std::vector<std::string_view> texts;
    while (texts.size() + 1 < count) {
        const std::size_t nul = input.find('\0');
        if (nul == std::string_view::npos) {
            break;
        }
        texts.push_back(input.substr(0, nul));
        input.remove_prefix(nul + 1);
    }
    texts.push_back(input);
    return texts;
}

// One fuzz input: the byte that chooses the options, then up to `count` NUL-separated texts.
struct Input {
    std::uint8_t control = 0;
    std::vector<std::string_view> texts;  // at least one, viewing the fuzzer's bytes
};

// The empty input has no control byte, and nothing to test.
inline std::optional<Input> split_input(const std::uint8_t* data, std::size_t size, std::size_t count) {
    if (size == 0) {
        return std::nullopt;
    }
    return Input{data[0], split_texts(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), count)};
}

// The loader of the scratch folder's files, with the given texts in NAMES order.
inline MemoryLoader loader_for(const ScratchFolder& folder, const std::vector<std::string_view>& texts) {
    std::map<std::filesystem::path, std::string> files;
    for (std::size_t i = 0; i < texts.size() && i < ScratchFolder::NAMES.size(); ++i) {
        files.emplace(folder.root() / ScratchFolder::NAMES[i], std::string(texts[i]));
    }
    return MemoryLoader(std::move(files));
}

}  // namespace fuzz
