#!/usr/bin/env python3
"""Serves the files of one folder on 127.0.0.1 over HTTP, or HTTPS with --cert
and --key, for tests. Prints the port on its first line, then serves until it
has accepted --max-connections connections or --lifetime seconds have passed."""
import argparse
import functools
import http.server
import ssl
import sys
import time


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    timeout = 5  # a stalled client cannot hold the server

    def log_message(self, *args):
        pass


class BoundedServer(http.server.HTTPServer):
    def __init__(self, handler, context):
        super().__init__(("127.0.0.1", 0), handler)
        self.context = context
        self.accepted = 0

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
    ap.add_argument("--max-connections", type=int, default=20)
    ap.add_argument("--lifetime", type=float, default=60.0)
    args = ap.parse_args()

    context = None
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
    server = BoundedServer(functools.partial(QuietHandler, directory=args.root), context)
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
