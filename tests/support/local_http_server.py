#!/usr/bin/env python3
"""Serves the files of one folder on 127.0.0.1 over HTTP, or HTTPS with --cert
and --key, for tests. Prints the port on its first line, then serves until it
has accepted --max-connections connections or --lifetime seconds have passed.

With --log, every request is appended to that file as one line
"METHOD<TAB>PATH<TAB>USER-AGENT<TAB>RANGE". Besides plain files it answers:
  /_status/<code>[?lm=<unix seconds>]  that status, with a Last-Modified header when lm is given
  /_nolm/<file>                       the file without a Last-Modified header
  /_redirect/<n>/<file>               a chain of n redirects ending at /<file>
  /_goto?to=<address>                 one redirect to the address (any scheme)
  /_cut/<file>                        the first GET sends half the file and closes; later ones all
  /_slow/<file>?ms=<m>&chunk=<c>      the file in chunks of c bytes, m milliseconds apart
  /_headfail/<file>                   HEAD fails with 405; GET gives the file
  /_nolength/<file>                   the file without a Content-Length header, ended by closing
  /_noranges/<file>                   the whole file with 200, whatever Range asks
Plain files answer a Range of "bytes=N-" or "bytes=N-M" with 206 and
Content-Range, and with 416 when N lies past the end.
"""
import argparse
import email.utils
import functools
import http.server
import os
import ssl
import sys
import time
import urllib.parse

SLOW_BODY_LIMIT_SECONDS = 30


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    timeout = 5  # a stalled client cannot hold the server

    def log_message(self, *args):
        pass

    # --- the request log -------------------------------------------------
    def record(self):
        if not self.server.log_path:
            return
        agent = self.headers.get("User-Agent", "")
        ranges = self.headers.get("Range", "")
        with open(self.server.log_path, "a", encoding="utf-8") as log:
            log.write(f"{self.command}\t{self.path}\t{agent}\t{ranges}\n")

    def do_GET(self):
        self.dispatch(True)

    def do_HEAD(self):
        self.dispatch(False)

    def dispatch(self, with_body):
        self.record()
        parsed = urllib.parse.urlsplit(self.path)
        parts = parsed.path.lstrip("/").split("/", 1)
        route = ROUTES.get(parts[0])
        if route is None and self.headers.get("Range"):
            path = self.local_file(parsed.path.lstrip("/"))
            if path:
                self.answer_range(path, with_body)
            return
        if route is None:
            if with_body:
                super().do_GET()
            else:
                super().do_HEAD()
            return
        rest = parts[1] if len(parts) > 1 else ""
        query = urllib.parse.parse_qs(parsed.query)
        try:
            route(self, rest, query, with_body)
        except (BrokenPipeError, ConnectionResetError, TimeoutError):
            self.close_connection = True

    # --- helpers of the routes -------------------------------------------
    def local_file(self, rest):
        path = os.path.join(self.directory, urllib.parse.unquote(rest))
        if os.path.commonpath([os.path.realpath(path), os.path.realpath(self.directory)]) != \
                os.path.realpath(self.directory) or not os.path.isfile(path):
            self.send_error(404)
            return None
        return path

    def answer(self, status, body=b"", headers=(), with_body=True, length=None):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body) if length is None else length))
        self.end_headers()
        if with_body and body:
            self.wfile.write(body)

    def answer_range(self, path, with_body):
        # Streamed from the file, so a large range costs what the whole file does.
        size = os.path.getsize(path)
        asked = self.headers.get("Range", "")
        first, _, last = asked.partition("=")[2].partition("-")
        try:
            start = int(first)
            end = int(last) if last else size - 1
        except ValueError:
            with open(path, "rb") as f:
                self.answer(200, f.read(), [], with_body)
            return
        if start >= size:
            self.answer(416, b"", [("Content-Range", f"bytes */{size}")], with_body)
            return
        end = min(end, size - 1)
        self.answer(206, b"", [("Content-Range", f"bytes {start}-{end}/{size}")], False, end - start + 1)
        if not with_body:
            return
        with open(path, "rb") as f:
            f.seek(start)
            left = end - start + 1
            while left > 0:
                chunk = f.read(min(left, 1 << 20))
                if not chunk:
                    break
                self.wfile.write(chunk)
                left -= len(chunk)

    def redirect(self, location, with_body):
        self.answer(302, b"", [("Location", location)], with_body)

    # --- the routes ---------------------------------------------------------
    def route_status(self, rest, query, with_body):
        headers = []
        if "lm" in query:
            headers.append(("Last-Modified", email.utils.formatdate(int(query["lm"][0]), usegmt=True)))
        code = int(rest.split("/")[0] or "200")
        self.answer(code, b"status %d\n" % code, headers, with_body)

    def route_nolm(self, rest, query, with_body):
        path = self.local_file(rest)
        if path:
            with open(path, "rb") as f:
                self.answer(200, f.read(), [], with_body)

    def route_redirect(self, rest, query, with_body):
        hops, _, target = rest.partition("/")
        hops = int(hops)
        if hops <= 1:
            self.redirect("/" + target, with_body)
        else:
            self.redirect(f"/_redirect/{hops - 1}/{target}", with_body)

    def route_goto(self, rest, query, with_body):
        self.redirect(query.get("to", ["/"])[0], with_body)

    def route_headfail(self, rest, query, with_body):
        if not with_body:
            self.answer(405, b"", [], False)
            return
        self.route_nolm(rest, query, with_body)

    def route_cut(self, rest, query, with_body):
        path = self.local_file(rest)
        if not path:
            return
        with open(path, "rb") as f:
            data = f.read()
        if with_body and path not in self.server.cut_served:
            self.server.cut_served.add(path)
            self.answer(200, data[: len(data) // 2], [], True, length=len(data))
            self.close_connection = True
            return
        self.answer(200, data, [], with_body)

    def route_slow(self, rest, query, with_body):
        path = self.local_file(rest)
        if not path:
            return
        with open(path, "rb") as f:
            data = f.read()
        pause = int(query.get("ms", ["100"])[0]) / 1000.0
        chunk = max(1, int(query.get("chunk", ["1"])[0]))
        self.answer(200, b"", [], False, length=len(data))
        if not with_body:
            return
        deadline = time.monotonic() + SLOW_BODY_LIMIT_SECONDS
        for start in range(0, len(data), chunk):
            if time.monotonic() > deadline:
                break
            self.wfile.write(data[start:start + chunk])
            self.wfile.flush()
            time.sleep(pause)
        self.close_connection = True

    def route_nolength(self, rest, query, with_body):
        path = self.local_file(rest)
        if not path:
            return
        with open(path, "rb") as f:
            data = f.read()
        self.send_response(200)
        self.send_header("Connection", "close")
        self.end_headers()
        if with_body:
            self.wfile.write(data)
        self.close_connection = True

    def route_noranges(self, rest, query, with_body):
        path = self.local_file(rest)
        if path:
            with open(path, "rb") as f:
                self.answer(200, f.read(), [], with_body)


ROUTES = {
    "_status": QuietHandler.route_status,
    "_nolm": QuietHandler.route_nolm,
    "_redirect": QuietHandler.route_redirect,
    "_goto": QuietHandler.route_goto,
    "_cut": QuietHandler.route_cut,
    "_slow": QuietHandler.route_slow,
    "_headfail": QuietHandler.route_headfail,
    "_nolength": QuietHandler.route_nolength,
    "_noranges": QuietHandler.route_noranges,
}


class BoundedServer(http.server.HTTPServer):
    def __init__(self, handler, context, log_path):
        super().__init__(("127.0.0.1", 0), handler)
        self.context = context
        self.accepted = 0
        self.log_path = log_path
        self.cut_served = set()

    def get_request(self):
        sock, addr = self.socket.accept()
        self.accepted += 1
        sock.settimeout(5)
        if self.context is not None:
            # A client that refuses the certificate fails here; the server
            # drops that connection and goes on.
            sock = self.context.wrap_socket(sock, server_side=True)
        return sock, addr

    def handle_error(self, request, client_address):
        pass


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--log")
    ap.add_argument("--max-connections", type=int, default=20)
    ap.add_argument("--lifetime", type=float, default=60.0)
    args = ap.parse_args()

    context = None
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
    server = BoundedServer(functools.partial(QuietHandler, directory=args.root), context, args.log)
    print(server.server_address[1], flush=True)

    deadline = time.monotonic() + args.lifetime
    while server.accepted < args.max_connections:
        left = deadline - time.monotonic()
        if left <= 0:
            break
        server.timeout = min(left, 0.5)
        server.handle_request()
    server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
