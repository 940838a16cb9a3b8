/*
 * Renders a path for messages as UTF-8, converted lossily from its native encoding.
 */
#include "spice/path_display.hpp"

#include "spice/text.hpp"

namespace spice {

std::string path_display_text(const std::filesystem::path& path) { return to_utf8_lossy(path.native()); }

}  // namespace spice
