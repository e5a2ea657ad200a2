# The browser build: emscripten's own platform file, with SDL2 and FreeType
# from the third-party cache (scripts/third-party/build-wasm prints the
# folder; pass it as KELVARO_WASM_PREFIX) and node as the emulator that runs
# the test programs. scripts/web configures with this file.
# Node 18 and later have fetch, which emscripten's loader then takes for
# reading the .wasm file by its path, and fails; without it the loader reads
# the file from disk.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/node --no-experimental-fetch CACHE STRING "Runs wasm test programs")
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
