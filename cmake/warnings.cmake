# Every target of ours compiles warning-free with -Wall -Wextra. Warnings are errors only when
# NET_VANE_WERROR is on (the presets and scripts/test.sh, and so CI, turn it on), the way {fmt}'s
# FMT_WERROR and LLVM's LLVM_ENABLE_WERROR do: a plain build with another compiler or at another
# optimisation level (libstdc++ 12 has a known -Wrestrict false positive at -O3) still builds.
option(NET_VANE_WERROR "Treat compiler warnings as errors" OFF)
add_library(net_vane_warnings INTERFACE)
target_compile_options(net_vane_warnings INTERFACE -Wall -Wextra)
if(NET_VANE_WERROR)
  target_compile_options(net_vane_warnings INTERFACE -Werror)
endif()
