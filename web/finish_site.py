#!/usr/bin/env python3
"""The site's last step, once every file is in it (web/CMakeLists.txt, target
site): writes index.html from its source with the sizes of the files that the
page loads itself filled in, for its progress, and the game's stage files in
playing order (made by kelvaro-stage-names from the game's list), and puts a gzip and a brotli
copy beside every file of the site that they make smaller, so a server that
honours Accept-Encoding (scripts/web's, or a static host's) can send those.

    finish_site.py SOURCE_INDEX_HTML SITE_FOLDER STAGE_FILES_JSON
"""
import gzip
import json
import os
import subprocess
import sys

# The files that the page fetches itself, with progress (see loadGame).
PAGE_LOADS = ["Kelvaro.js", "Kelvaro.wasm", "Kelvaro.data"]
MARKER = "{/*site-files*/}"
STAGE_MARKER = "[/*stage-files*/]"


def write_index(source, site, stage_files):
    with open(source, encoding="utf-8") as f:
        page = f.read()
    for marker in (MARKER, STAGE_MARKER):
        if page.count(marker) != 1:
            sys.exit(f"finish_site: {source} must hold {marker} once")
    sizes = {name: os.path.getsize(os.path.join(site, name)) for name in PAGE_LOADS}
    with open(stage_files, encoding="utf-8") as f:
        stages = json.load(f)
    if not stages or not all(isinstance(name, str) and name for name in stages):
        sys.exit(f"finish_site: {stage_files} is not a list of stage file names")
    page = page.replace(MARKER, json.dumps(sizes)).replace(STAGE_MARKER, json.dumps(stages))
    with open(os.path.join(site, "index.html"), "w", encoding="utf-8") as f:
        f.write(page)


def compress(path):
    with open(path, "rb") as f:
        raw = f.read()
    packed = {".gz": gzip.compress(raw, compresslevel=9, mtime=0),
              ".br": subprocess.run(["brotli", "--best", "--stdout", path], check=True,
                                    stdout=subprocess.PIPE).stdout}
    for suffix, data in packed.items():
        target = path + suffix
        if len(data) < len(raw):
            with open(target, "wb") as f:
                f.write(data)
        elif os.path.exists(target):
            os.remove(target)


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: finish_site.py SOURCE_INDEX_HTML SITE_FOLDER STAGE_FILES_JSON")
    source, site, stage_files = sys.argv[1:]
    write_index(source, site, stage_files)
    for folder, _, names in os.walk(site):
        for name in names:
            if not name.endswith((".gz", ".br")):
                compress(os.path.join(folder, name))


main()
