# SDL2 and FreeType as the browser build links them, under the names that the
# desktop build's pkg-config gives them. The face comes with the page, so
# there is no fontconfig.
if(NOT KELVARO_WASM_PREFIX OR NOT EXISTS ${KELVARO_WASM_PREFIX}/lib/libSDL2.a)
  message(FATAL_ERROR "KELVARO_WASM_PREFIX must name the folder that scripts/third-party/build-wasm prints")
endif()

add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2 INTERFACE ${KELVARO_WASM_PREFIX}/include/SDL2)
target_link_libraries(PkgConfig::SDL2 INTERFACE ${KELVARO_WASM_PREFIX}/lib/libSDL2.a)

add_library(PkgConfig::FREETYPE INTERFACE IMPORTED)
target_include_directories(PkgConfig::FREETYPE INTERFACE ${KELVARO_WASM_PREFIX}/include/freetype2)
target_link_libraries(PkgConfig::FREETYPE INTERFACE ${KELVARO_WASM_PREFIX}/lib/libfreetype.a)

add_library(PkgConfig::FONTCONFIG INTERFACE IMPORTED)

# The game's errors are C++ exceptions that the platform reports and goes on
# after; emscripten leaves exceptions off unless asked.
add_compile_options(-fexceptions)
# EM_ASM's arguments are $0, $1...
add_compile_options(-Wno-dollar-in-identifier-extension)
# Helpers of the desktop's window system (the X11 scale factor) are left
# unused where there is none.
add_compile_options(-Wno-unused-function)
add_link_options(-fexceptions)
