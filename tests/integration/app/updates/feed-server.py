#!/usr/bin/env python3
"""A loopback HTTPS server for the update checker's tests.

    feed-server.py CERT KEY FOLDER

Serves the files of FOLDER; "/redirect/<name>" answers a redirect to plain HTTP, and
"/short/<name>" announces the whole file but sends only its first half before closing.
Prints the port it listens on, then serves until killed."""

import http.server
import os
import ssl
import sys


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        folder = self.server.folder
        if self.path.startswith("/redirect/"):
            self.send_response(302)
            self.send_header("Location", "http://127.0.0.1:9/" + self.path[len("/redirect/"):])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        short = self.path.startswith("/short/")
        name = self.path[len("/short/"):] if short else self.path.lstrip("/")
        path = os.path.join(folder, os.path.basename(name))
        if not os.path.isfile(path):
            self.send_error(404)
            return
        with open(path, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body[: len(body) // 2] if short else body)
        if short:
            self.close_connection = True


def main():
    cert, key, folder = sys.argv[1:4]
    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    server.folder = folder
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


main()
