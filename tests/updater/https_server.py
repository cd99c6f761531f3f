#!/usr/bin/env python3
"""HTTPS test server for the updater tests.

Serves the routes of a JSON file that it reads anew for every request, so that a test can
change them while the server runs. Prints its port on the first line of stdout and ends when
stdin closes (the test is done or has died). Every connection and request goes to the log file,
one line each, so that a test can tell what the client did.

Route fields (all optional): status, headers ({name: value} or [[name, value], ...]), body_file (sent with its
Content-Length unless no_length), repeat (that many bytes of "A" streamed without a length), hold (after the headers wait for
the client to close, sending nothing), then_hold (the same after the repeated bytes).
"""

import argparse
import http.server
import json
import os
import socket
import ssl
import sys
import threading
import traceback

CHUNK = b"A" * (1 << 20)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--routes", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()

    log_lock = threading.Lock()

    def log(line):
        with log_lock, open(args.log, "a", encoding="utf-8") as out:
            out.write(line + "\n")

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def log_message(self, format, *values):
            pass

        def do_GET(self):
            agent = self.headers.get("User-Agent", "-")
            coding = self.headers.get("Accept-Encoding", "-")
            log(f"GET {self.path} UA={agent} AE={coding}")
            try:
                with open(args.routes, encoding="utf-8") as source:
                    routes = json.load(source)
            except FileNotFoundError:
                routes = {}
            route = routes.get(self.path.split("?")[0])
            if route is None:
                self.send_response(404)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            body = None
            if "body_file" in route:
                with open(route["body_file"], "rb") as source:
                    body = source.read()
            self.send_response(route.get("status", 200))
            headers = route.get("headers", [])
            for name, value in headers.items() if isinstance(headers, dict) else headers:
                self.send_header(name, value)
            if body is not None and not route.get("no_length"):
                self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.flush()
            try:
                if route.get("hold"):
                    self.hold()
                elif body is not None:
                    self.wfile.write(body)
                    log(f"sent {self.path} {len(body)}")
                elif "repeat" in route:
                    self.stream(route["repeat"])
                    if route.get("then_hold"):
                        self.wfile.flush()
                        self.hold()
            except (OSError, ssl.SSLError):
                log(f"aborted {self.path}")

        def hold(self):
            self.connection.settimeout(120)
            try:
                while self.connection.recv(1024):
                    pass
                log(f"closed-before-body {self.path}")
            except socket.timeout:
                log(f"hold-timeout {self.path}")
            except (OSError, ssl.SSLError):
                log(f"closed-before-body {self.path}")

        def stream(self, count):
            sent = 0
            while sent < count:
                piece = CHUNK[: min(len(CHUNK), count - sent)]
                self.wfile.write(piece)
                sent += len(piece)
            log(f"sent {self.path} {sent}")

    class Server(http.server.ThreadingHTTPServer):
        daemon_threads = True

        def get_request(self):
            connection, address = self.socket.accept()
            log("connect")
            return connection, address

        def finish_request(self, request, client_address):
            # The handshake runs here, on the connection's own thread.
            try:
                secure = context.wrap_socket(request, server_side=True)
            except (OSError, ssl.SSLError):
                log("tls-failed")
                request.close()
                return
            self.RequestHandlerClass(secure, client_address, self)

        def handle_error(self, request, client_address):
            log("handler-error")
            traceback.print_exc()

    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)

    def watch_stdin():
        sys.stdin.buffer.read()
        os._exit(0)

    threading.Thread(target=watch_stdin, daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
