#!/usr/bin/env python3
"""Serves a site folder on 127.0.0.1, as Python's HTTP server does, but sends
a file's brotli or gzip copy beside it (NAME.br, NAME.gz, which
web/finish_site.py makes) to a browser that accepts that encoding, with the
original's type. Prints the address it listens on. Used by scripts/web and by
the page's tests.

    serve.py SITE_FOLDER PORT [--quiet]   (port 0: any free one; --quiet: no
                                          line for each request)
"""
import functools
import http.server
import os
import sys

ENCODINGS = [("br", ".br"), ("gzip", ".gz")]  # the first one accepted is sent


def accepted(header):
    """The encodings an Accept-Encoding header accepts: those it names with a
    quality above 0 (a quality that is no number counts as 0), and all of
    ours for "*"."""
    names = set()
    for part in header.split(","):
        name, _, params = part.partition(";")
        quality = 1.0
        for param in params.split(";"):
            key, _, value = param.partition("=")
            if key.strip().lower() == "q":
                try:
                    quality = float(value)
                except ValueError:
                    quality = 0.0
        if name.strip() and quality > 0:
            names.add(name.strip().lower())
    if "*" in names:
        names.update(encoding for encoding, _ in ENCODINGS)
    return names


class Handler(http.server.SimpleHTTPRequestHandler):
    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.path.split("?", 1)[0].endswith("/"):
            path = os.path.join(path, "index.html")
        wanted = accepted(self.headers.get("Accept-Encoding", ""))
        if os.path.isfile(path):
            for encoding, suffix in ENCODINGS:
                if encoding in wanted and os.path.isfile(path + suffix):
                    return self.send_encoded(path, path + suffix, encoding)
        return super().send_head()

    def send_encoded(self, path, packed, encoding):
        f = open(packed, "rb")
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", encoding)
        self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
        self.send_header("Last-Modified", self.date_time_string(int(os.path.getmtime(path))))
        self.end_headers()
        return f

    # Every answer may differ by encoding; a reload asks again, so a site
    # built anew is seen at once.
    def end_headers(self):
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()


class QuietHandler(Handler):
    def log_request(self, code="-", size="-"):
        pass


class Server(http.server.ThreadingHTTPServer):
    # A browser that goes while an answer is sent (a tab closed or a test's
    # browser ended mid-load) is no fault of the site: no traceback for it.
    def handle_error(self, request, client_address):
        if isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            return
        super().handle_error(request, client_address)


def main():
    if len(sys.argv) not in (3, 4) or sys.argv[3:] not in ([], ["--quiet"]):
        sys.exit("usage: serve.py SITE_FOLDER PORT [--quiet]")
    site, port = sys.argv[1], int(sys.argv[2])
    handler = functools.partial(QuietHandler if sys.argv[3:] else Handler, directory=site)
    with Server(("127.0.0.1", port), handler) as server:
        print(f"Serving {site} at http://127.0.0.1:{server.server_address[1]}/", flush=True)
        server.serve_forever()


main()
