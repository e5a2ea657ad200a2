#!/usr/bin/env python3
"""The site's last step, once every file is in it (web/CMakeLists.txt, target
site): writes index.html from its source with the sizes of the files that the
page loads itself filled in, for its progress, and puts a gzip and a brotli
copy beside every file of the site that they make smaller, so a server that
honours Accept-Encoding (scripts/web's, or a static host's) can send those.

    finish_site.py SOURCE_INDEX_HTML SITE_FOLDER
"""
import gzip
import json
import os
import subprocess
import sys

# The files that the page fetches itself, with progress (see loadGame).
PAGE_LOADS = ["Kelvaro.js", "Kelvaro.wasm", "Kelvaro.data"]
MARKER = "{/*site-files*/}"


def write_index(source, site):
    with open(source, encoding="utf-8") as f:
        page = f.read()
    if page.count(MARKER) != 1:
        sys.exit(f"finish_site: {source} must hold {MARKER} once")
    sizes = {name: os.path.getsize(os.path.join(site, name)) for name in PAGE_LOADS}
    with open(os.path.join(site, "index.html"), "w", encoding="utf-8") as f:
        f.write(page.replace(MARKER, json.dumps(sizes)))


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
    if len(sys.argv) != 3:
        sys.exit("usage: finish_site.py SOURCE_INDEX_HTML SITE_FOLDER")
    source, site = sys.argv[1:]
    write_index(source, site)
    for folder, _, names in os.walk(site):
        for name in names:
            if not name.endswith((".gz", ".br")):
                compress(os.path.join(folder, name))


main()
