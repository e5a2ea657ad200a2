#!/usr/bin/env bash
# Fails when a game folder includes a window-system, font-library or
# operating-system header: only platform/ may see SDL, FreeType, fontconfig,
# POSIX or Windows. The program entry (app/main.cpp) picks the backend
# through platform/ too.
set -u
cd "$1" || exit 2
libraries='SDL|SDL2/|ft2build|freetype|fontconfig|X11/|emscripten'
system='unistd\.h|fcntl\.h|sys/|dirent\.h|poll\.h|pthread\.h|signal\.h|dlfcn\.h|pwd\.h|grp\.h|termios\.h|spawn\.h|sched\.h|windows\.h|winbase\.h|io\.h|direct\.h'
hits=$(grep -rnE "#\s*include\s*[<\"]($libraries|$system)" app stage motion draw replay 2>/dev/null)
if [ -n "$hits" ]; then
  echo "platform or system headers included outside platform/:"; echo "$hits"; exit 1
fi
echo "game folders include no platform or system headers"
