#include "element_scopes.hpp"

#include "spice/text.hpp"

namespace spice {

std::uint32_t ElementScopes::intern(char kind, std::string_view key) {
    const std::uint32_t parent = current();
    key_.assign(reinterpret_cast<const char*>(&parent), sizeof parent);
    key_ += kind;
    key_ += key;
    const auto [entry, added] = ids_.try_emplace(key_, next_id_);
    if (added) {
        parents_.push_back(NO_PARENT);
        ++next_id_;
    }
    return entry->second;
}

std::optional<std::size_t> ElementScopes::innermost(FrameKind kind) const noexcept {
    for (std::size_t i = frames_.size(); i > 0; --i) {
        if (frames_[i - 1].kind == kind) {
            return i - 1;
        }
        if (frames_[i - 1].kind == FrameKind::Subckt) {
            break;
        }
    }
    return std::nullopt;
}

void ElementScopes::enter_subckt(std::string_view name) {
    // Compared as written, like the subcircuit names of the occurrences.
    frames_.push_back(Frame{FrameKind::Subckt, intern('s', name), {}});
}

void ElementScopes::leave_subckt() {
    for (std::size_t i = frames_.size(); i > 0; --i) {
        if (frames_[i - 1].kind == FrameKind::Subckt) {
            frames_.resize(i - 1);
            return;
        }
    }
}

void ElementScopes::on(const stmt::Conditional& conditional) {
    if (conditional.kind == stmt::ConditionalKind::If) {
        has_branches_ = true;
        frames_.push_back(Frame{FrameKind::Branch, fresh_id(), {}});
        return;
    }
    // A branch line without an open chain is left alone.
    const std::optional<std::size_t> open = innermost(FrameKind::Branch);
    if (!open) {
        return;
    }
    frames_.resize(*open);
    if (conditional.kind != stmt::ConditionalKind::EndIf) {
        frames_.push_back(Frame{FrameKind::Branch, fresh_id(), {}});
    }
}

void ElementScopes::enter_section(std::string_view name) {
    // A header inside an open section belongs to that section's text.
    if (innermost(FrameKind::Section)) {
        return;
    }
    // Sections of the same name are one section, joined in file order.
    frames_.push_back(Frame{FrameKind::Section, intern('l', to_ascii_lower(name)), std::string(name)});
}

void ElementScopes::leave_section(const std::optional<std::string>& name) {
    const std::optional<std::size_t> open = innermost(FrameKind::Section);
    if (!open || (name && !equals_ignore_ascii_case(*name, frames_[*open].section))) {
        return;
    }
    frames_.resize(*open);
}

std::vector<ElementScopes::Extent> ElementScopes::extents() const {
    const std::size_t count = parents_.size();
    // Children of each scope in a flat list, by parent, in the order they were made.
    std::vector<std::uint32_t> child_start(count + 1, 0);
    for (const std::uint32_t parent : parents_) {
        if (parent != NO_PARENT) {
            ++child_start[parent + 1];
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        child_start[i + 1] += child_start[i];
    }
    std::vector<std::uint32_t> children(child_start[count]);
    std::vector<std::uint32_t> filled(child_start.begin(), child_start.end() - 1);
    for (std::uint32_t id = 0; id < count; ++id) {
        if (parents_[id] != NO_PARENT) {
            children[filled[parents_[id]]++] = id;
        }
    }
    // An explicit stack: `.if` nesting in the input never becomes recursion depth.
    std::vector<Extent> extents(count);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> stack;  // scope, next child to visit
    std::uint32_t next = 0;
    for (std::uint32_t root = 0; root < count; ++root) {
        if (parents_[root] != NO_PARENT) {
            continue;
        }
        extents[root].first = next++;
        stack.emplace_back(root, child_start[root]);
        while (!stack.empty()) {
            auto& [scope, child] = stack.back();
            if (child == child_start[scope + 1]) {
                extents[scope].last = next - 1;
                stack.pop_back();
                continue;
            }
            const std::uint32_t id = children[child++];
            extents[id].first = next++;
            stack.emplace_back(id, child_start[id]);
        }
    }
    return extents;
}

}  // namespace spice
