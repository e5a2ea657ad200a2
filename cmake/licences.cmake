# The licences page of one download, put together from the game's LICENSE
# and the notices in docs/licences/ (one file per component, its texts
# taken from Debian's packages). Which components each download carries is
# written here and nowhere else:
#
#   windows   Kelvaro.exe holds FreeType, SDL 2 and the mingw-w64 runtime:
#             the zip's LICENSE.txt (scripts/package-windows), in CR LF
#   linux     the installed game links Debian's libraries at run time: the
#             licences page of an install and of the .deb (desktop/)
#   web       the page's program holds FreeType, SDL 2 and the emscripten
#             runtime, and the site carries a cut of the IPA P Gothic face:
#             the site's licences.txt (web/CMakeLists.txt)
#
#   cmake -DPLATFORM=windows|linux|web -DVERSION=1.1.0 -DOUTPUT=FILE [-DCRLF=ON] -P cmake/licences.cmake
set(root ${CMAKE_CURRENT_LIST_DIR}/..)
set(components_windows freetype sdl2 mingw-w64)
set(components_linux freetype sdl2)
set(components_web freetype sdl2 emscripten ipafont)
# The first paragraph of each page, wrapped for a plain text editor (no
# semicolons: CMake would take them for list separators).
set(about_windows
  "Kelvaro is free software under the MIT licence, the first text below.\n"
  "Kelvaro.exe also holds the libraries and the runtime whose notices\n"
  "follow it: FreeType, SDL 2 and the runtime of the mingw-w64 compiler.\n"
)
set(about_linux
  "Kelvaro is free software under the MIT licence, the first text below.\n"
  "The game links these libraries at run time, each from its own Debian\n"
  "package, whose copyright file in /usr/share/doc/ gives its licence: SDL\n"
  "2 (libsdl2-2.0-0), FreeType (libfreetype6), fontconfig (libfontconfig1),\n"
  "Xlib (libx11-6), the X Input extension (libxi6), and the runtime of GCC\n"
  "and of the GNU C library. Its face, IPA P Gothic, comes from fonts-\n"
  "ipafont-gothic. FreeType's and SDL's notices follow, since FreeType's\n"
  "licence asks for its credit in the documentation.\n"
)
set(about_web
  "Kelvaro is free software under the MIT licence, the first text below.\n"
  "The page's program also holds the libraries whose notices follow it:\n"
  "FreeType, SDL 2 and the runtime of the emscripten compiler, and the site\n"
  "carries a cut of the IPA P Gothic face (fonts/kelvaro-gothic.ttf), under\n"
  "the IPA Font License.\n"
)

if(NOT DEFINED components_${PLATFORM} OR NOT VERSION OR NOT OUTPUT)
  message(FATAL_ERROR "usage: cmake -DPLATFORM=windows|linux|web -DVERSION=V -DOUTPUT=FILE [-DCRLF=ON] -P licences.cmake")
endif()

string(REPEAT "=" 72 line)
file(READ ${root}/LICENSE game)
string(REGEX REPLACE "\n+$" "" game "${game}")
list(JOIN about_${PLATFORM} "" about)
string(CONCAT page "Kelvaro ${VERSION}: licences\n\n${about}\n"
  "${line}\nKelvaro\n${line}\n\n${game}\n")
foreach(component ${components_${PLATFORM}})
  file(READ ${root}/docs/licences/${component}.txt notice)
  string(REGEX REPLACE "\n+$" "" notice "${notice}")
  # Its first line, the component's name, becomes the section's title.
  string(FIND "${notice}" "\n" end)
  string(SUBSTRING "${notice}" 0 ${end} title)
  string(SUBSTRING "${notice}" ${end} -1 notice)
  string(REGEX REPLACE "^\n+" "" notice "${notice}")
  set(notice "${line}\n${title}\n${line}\n\n${notice}")
  string(APPEND page "\n\n${notice}\n")
endforeach()
if(CRLF)
  string(REPLACE "\n" "\r\n" page "${page}")
endif()
file(WRITE ${OUTPUT} "${page}")
