#!/usr/bin/env python3
"""Has a real Chromium, headless, record HTTP Strict Transport Security over HTTPS on loopback.

  hsts.py visit  HOME PROFILE   https://login.example.com with images of a1.tracker.org, b0.tracker.org
                                and www.example.com: every answer sets HSTS (with subdomains), the first
                                also a cookie of login.example.com
  hsts.py return HOME PROFILE   https://login.example.com alone

HOME is the browser's home folder: a throwaway certificate authority, made on the first visit, is trusted
there (its NSS database "$HOME/.pki/nssdb", through certutil). PROFILE is Chromium's user-data folder. The
names resolve to 127.0.0.1, the server listens on a free port. Exit status 3: the browser did not finish.
"""
import http.server
import os
import ssl
import subprocess
import sys
import threading

import browse

TRACKERS = ["a1.tracker.org", "b0.tracker.org"]


def make_authority(home):
    """The authority and a server certificate for every name the pages use, kept in HOME/hsts."""
    folder = os.path.join(home, "hsts")
    if os.path.exists(os.path.join(folder, "server.pem")):
        return folder
    os.makedirs(folder)

    def openssl(*arguments):
        subprocess.run(["openssl", *arguments], check=True, cwd=folder, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=Veltrane test authority", "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "server.key", "-out", "server.csr",
            "-subj", "/CN=example.com")
    with open(os.path.join(folder, "server.ext"), "w") as extensions:
        extensions.write("subjectAltName=DNS:example.com,DNS:*.example.com,DNS:tracker.org,DNS:*.tracker.org\n"
                         "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
            "-out", "server.pem", "-days", "2", "-extfile", "server.ext")
    nssdb = os.path.join(home, ".pki", "nssdb")
    os.makedirs(nssdb, exist_ok=True)
    password = os.path.join(folder, "password")
    with open(password, "w") as empty:
        empty.write("\n")
    for arguments in (["-N", "-f", password], ["-A", "-n", "veltrane-test", "-t", "C,,", "-i",
                                               os.path.join(folder, "ca.pem")]):
        subprocess.run(["certutil", "-d", "sql:" + nssdb, *arguments], check=True, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return folder


def handler(port, with_trackers):
    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def do_GET(self):
            host = self.headers.get("Host", "").split(":")[0]
            if self.path == "/done":
                browse.State.done.set()
            body = b""
            if self.path == "/" and host == "login.example.com":
                names = (TRACKERS if with_trackers else []) + (["www.example.com"] if with_trackers else [])
                images = "".join("<img src=https://%s:%d/i>" % (name, port) for name in names)
                body = ("<!doctype html><title>hsts</title>%s<script>onload = () => fetch('/done');</script>"
                        % images).encode()
            self.send_response(200)
            self.send_header("Strict-Transport-Security", "max-age=100000; includeSubDomains")
            if host == "login.example.com":
                self.send_header("Set-Cookie", "sid=1; Max-Age=100000; Secure")
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    return Handler


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("visit", "return"):
        sys.stderr.write(__doc__)
        return 2
    mode, home, profile = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    folder = make_authority(home)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), None)
    port = server.server_address[1]
    server.RequestHandlerClass = handler(port, mode == "visit")
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    finished = browse.run_chromium("https://login.example.com:%d/" % port, profile,
                                   ["--host-resolver-rules=MAP * 127.0.0.1"], dict(os.environ, HOME=home))
    server.shutdown()
    return 0 if finished else 3


if __name__ == "__main__":
    sys.exit(main())
