#!/usr/bin/env python3
"""HTTPS server for the update check's tests, on 127.0.0.1 only.

Serves the files of --root and a few routes that misbehave on purpose:
  /redirect/<path>          302 to https://127.0.0.1:<port>/<path>
  /plain-redirect/<path>    302 to http://127.0.0.1:<port>/<path>
  /loop                     302 to itself, for ever
  /slow-start/<s>/<path>    waits <s> seconds before answering <path>
  /slow/<s>/<path>          sends the headers and half of <path>, waits <s> seconds, sends the rest
  /trickle/<n>/<s>/<path>   sends <path> in <n> pieces with <s> seconds between them
  /status/<code>            answers with that status and a short body
  /reason/<code>/<reason>   answers with that status and the URL-decoded reason phrase
  /endless/<path>           sends <path>, then more bytes without end (up to 256 MiB, or until
                            the client goes), with no length announced
Every request path is appended to --request-log. The chosen port is written to --port-file
once the server listens.
"""
import argparse
import http.server
import os
import ssl
import time
import urllib.parse

ENDLESS_LIMIT = 256 * 1024 * 1024


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def setup(self):
        # The handshake runs here, in the request's own thread, so a client that rejects the
        # certificate stalls nothing else.
        self.request.do_handshake()
        super().setup()

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        with open(self.server.request_log, "a", encoding="utf-8") as log:
            log.write(self.path + "\n")
        parts = self.path.split("?", 1)[0].lstrip("/").split("/")
        route = parts[0]
        if route == "redirect":
            self.redirect("https", "/".join(parts[1:]))
        elif route == "plain-redirect":
            self.redirect("http", "/".join(parts[1:]))
        elif route == "loop":
            self.redirect("https", "loop")
        elif route == "slow-start":
            time.sleep(float(parts[1]))
            self.send_file("/".join(parts[2:]), pieces=1, pause=0)
        elif route == "slow":
            self.send_file("/".join(parts[2:]), pieces=2, pause=float(parts[1]))
        elif route == "trickle":
            self.send_file("/".join(parts[3:]), pieces=int(parts[1]), pause=float(parts[2]))
        elif route == "status":
            self.send_body(int(parts[1]), b"status page\n")
        elif route == "reason":
            self.send_body(int(parts[1]), b"status page\n",
                           urllib.parse.unquote("/".join(parts[2:])))
        elif route == "endless":
            self.send_endless("/".join(parts[1:]))
        else:
            self.send_file("/".join(parts), pieces=1, pause=0)

    def redirect(self, scheme, path):
        self.send_response(302)
        self.send_header("Location", f"{scheme}://127.0.0.1:{self.server.server_port}/{path}")
        self.send_header("Content-Length", "0")
        self.end_headers()

    def send_body(self, status, body, reason=None):
        self.send_response(status, reason)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def read_served(self, name):
        """The file's bytes, or None after answering 404."""
        path = os.path.join(self.server.root, name)
        if not name or ".." in name.split("/") or not os.path.isfile(path):
            self.send_body(404, b"not found\n")
            return None
        with open(path, "rb") as f:
            return f.read()

    def send_endless(self, name):
        body = self.read_served(name)
        if body is None:
            return
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        filler = bytes(range(256)) * 256
        sent = 0
        try:
            self.wfile.write(body)
            while sent < ENDLESS_LIMIT:
                self.wfile.write(filler)
                sent += len(filler)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass

    def send_file(self, name, pieces, pause):
        body = self.read_served(name)
        if body is None:
            return
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        step = max(1, -(-len(body) // pieces))
        for i, start in enumerate(range(0, max(len(body), 1), step)):
            if i > 0:
                time.sleep(pause)
            self.wfile.write(body[start:start + step])
            self.wfile.flush()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--request-log", required=True)
    args = parser.parse_args()

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.root = args.root
    server.request_log = args.request_log
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True,
                                        do_handshake_on_connect=False)

    temporary = args.port_file + ".tmp"
    with open(temporary, "w", encoding="ascii") as f:
        f.write(str(server.server_port))
    os.replace(temporary, args.port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
