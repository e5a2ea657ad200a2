# The fuzzing build: included by the top-level CMakeLists.txt before any of
# the game's libraries when KELVARO_FUZZ is on, so that every library gets
# libFuzzer's coverage hooks, AddressSanitizer and UndefinedBehaviorSanitizer.
# _GLIBCXX_ASSERTIONS bounds-checks std::array: a planet loop that ran past
# the 20 slots stays inside the game record, where ASan alone cannot see it.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "KELVARO_FUZZ needs clang (libFuzzer): configure with -DCMAKE_CXX_COMPILER=clang++")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                    -fno-omit-frame-pointer -D_GLIBCXX_ASSERTIONS)
add_link_options(-fsanitize=address,undefined)
