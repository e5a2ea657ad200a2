#!/usr/bin/env bash
# Fails when a C++ file of the tree differs from what clang-format makes of
# it with the tree's .clang-format, naming each such file and the first of
# its differences. Build folders (build*) and npm's node_modules are not the
# tree's own. clang-format comes from Debian's package of that name
# (scripts/packages/test): another version may format differently.
#
#   check_format.sh SOURCE_DIR
set -u
cd "$1" || exit 2
[ -f .clang-format ] || { echo "no .clang-format in $1"; exit 2; }
command -v clang-format >/dev/null || { echo "clang-format is not installed (scripts/packages/test)"; exit 2; }
mapfile -d '' files < <(find . \( -name 'build*' -o -name node_modules -o -name '.*' ! -name . \) -prune -o \
  -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
[ ${#files[@]} -gt 0 ] || { echo "no C++ files under $1"; exit 2; }
differing=0
for file in "${files[@]}"; do
  if ! clang-format --style=file "$file" | cmp -s - "$file"; then
    differing=$((differing + 1))
    echo "${file#./} differs from .clang-format:"
    clang-format --style=file "$file" | diff "$file" - | head -n 6 | sed 's/^/  /'
  fi
done
if [ "$differing" -gt 0 ]; then
  echo "$differing of ${#files[@]} C++ files differ from .clang-format (clang-format -i --style=file FILE formats one)"
  exit 1
fi
echo "all ${#files[@]} C++ files are as .clang-format has them"
