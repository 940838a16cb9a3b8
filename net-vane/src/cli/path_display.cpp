/*
 * Delegates to the netlist library's lossy UTF-8 conversion of the native path string.
 */
#include "cli/path_display.hpp"

#include "spice/text.hpp"

namespace net_vane {

std::string display_path(const std::filesystem::path& path) { return spice::to_utf8_lossy(path.native()); }

}  // namespace net_vane
