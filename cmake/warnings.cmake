# Every target of ours compiles warning-free: warnings are errors.
add_library(net_vane_warnings INTERFACE)
target_compile_options(net_vane_warnings INTERFACE -Wall -Wextra -Werror)
