#include "lsp/params_decode.hpp"

#include <utility>
#include <vector>

namespace net_vane::lsp {
namespace {

// The member `name` of `object` when `object` is an object and the member a string; nullptr
// otherwise.
std::string* string_member(nlohmann::json& object, const char* name) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(name);
    if (found == object.end() || !found->is_string()) {
        return nullptr;
    }
    return &found->get_ref<std::string&>();
}

nlohmann::json* member(nlohmann::json& object, const char* name) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

}  // namespace

// A text taken out leaves an empty string behind, so the decoder meets the same types and
// fails, or not, exactly as it would on the whole message.

bool decode_params(nlohmann::json& params, DidOpenTextDocumentParams& out, std::string& error) {
    nlohmann::json* document = member(params, "textDocument");
    std::string* text = document != nullptr ? string_member(*document, "text") : nullptr;
    std::string taken;
    if (text != nullptr) {
        taken.swap(*text);
    }
    if (!from_json(params, out, error)) {
        return false;
    }
    out.text_document.text = std::move(taken);
    return true;
}

bool decode_params(nlohmann::json& params, DidChangeTextDocumentParams& out, std::string& error) {
    std::vector<std::string> taken;
    nlohmann::json* changes = member(params, "contentChanges");
    if (changes != nullptr && changes->is_array()) {
        taken.resize(changes->size());
        for (std::size_t k = 0; k < taken.size(); ++k) {
            if (std::string* text = string_member((*changes)[k], "text")) {
                taken[k].swap(*text);
            }
        }
    }
    if (!from_json(params, out, error)) {
        return false;
    }
    // Decoded, every change had its text as a string, so each was taken out above.
    for (std::size_t k = 0; k < out.content_changes.size(); ++k) {
        out.content_changes[k].text = std::move(taken[k]);
    }
    return true;
}

}  // namespace net_vane::lsp
