if(NET_VANE_SANITIZE)
  set(_san -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${_san})
  add_link_options(${_san})
  # Light optimisation keeps the sanitizers' reports exact while the corpus-wide tests run
  # several times faster than unoptimised code.
  add_compile_options(-O1)
endif()
