#pragma once

// The scopes in which two elements of the same name collide. A scope is the full path of what
// encloses an element: the nested subcircuits, the branch of each `.if` chain and the library
// section. Two branches of one chain, and two sections of one library file, exclude each other,
// so names in them never collide; two subcircuits of the same name nested in different parents
// are different scopes. A branch still lies inside what encloses its chain: its names collide
// with the same names outside the chain, and with those of branches nested in it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "spice/seeded_hash.hpp"
#include "spice/statement.hpp"

namespace spice {

class ElementScopes {
public:
    ElementScopes() = default;

    // The scope of an element written here; 0 is the top level outside every branch and section.
    [[nodiscard]] std::uint32_t current() const noexcept { return frames_.empty() ? 0 : frames_.back().id; }

    void enter_subckt(std::string_view name);
    // Leaves the innermost subcircuit and whatever was left open inside it.
    void leave_subckt();
    void on(const stmt::Conditional& conditional);
    void enter_section(std::string_view name);
    // `.endl` with its name, if any: it closes the open section when it names no other one.
    void leave_section(const std::optional<std::string>& name);

    // Whether any branch was entered; without one, no scope encloses another.
    [[nodiscard]] bool has_branches() const noexcept { return has_branches_; }

    // The numbers of a scope's subtree in a depth-first order of the scopes, so that a scope
    // encloses another exactly when its extent holds the other's `first`. A subcircuit and a
    // library section each start a tree of their own, like the top level: the names around them
    // are never read together with theirs.
    struct Extent {
        std::uint32_t first = 0;
        std::uint32_t last = 0;
    };
    [[nodiscard]] std::vector<Extent> extents() const;

private:
    enum class FrameKind : std::uint8_t { Subckt, Branch, Section };
    struct Frame {
        FrameKind kind;
        std::uint32_t id;
        std::string section;  // the name of a section frame, as written (statements come and go)
    };

    // The same path always gets the same number: the child `key` of the current scope.
    std::uint32_t intern(char kind, std::string_view key);
    // Every branch is a scope of its own, never entered again.
    std::uint32_t fresh_id() {
        parents_.push_back(current());
        return next_id_++;
    }
    // Index of the innermost frame of `kind` above the innermost subcircuit, or nothing.
    [[nodiscard]] std::optional<std::size_t> innermost(FrameKind kind) const noexcept;

    std::vector<Frame> frames_;
    std::unordered_map<std::string, std::uint32_t, SeededStringHash, std::equal_to<>> ids_;
    std::uint32_t next_id_ = 1;
    static constexpr std::uint32_t NO_PARENT = UINT32_MAX;
    std::vector<std::uint32_t> parents_{NO_PARENT};  // by scope number; only branches have one
    bool has_branches_ = false;
    std::string key_;
};

}  // namespace spice
