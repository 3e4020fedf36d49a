#!/usr/bin/env python3
"""Has a real Chromium or Firefox, headless, record HTTP Strict Transport Security over HTTPS on loopback.

  hsts.py visit  HOME PROFILE             Chromium: https://login.example.com with images of a1.tracker.org,
                                          b0.tracker.org and www.example.com: every answer sets HSTS (with
                                          subdomains), the first also a cookie of login.example.com
  hsts.py visit  HOME PROFILE firefox     Firefox: the four names' pages, each in a tab of its own
  hsts.py return HOME PROFILE             Chromium: https://login.example.com alone
  hsts.py return HOME PROFILE firefox     Firefox: http:// pages of the four names; prints the names it
                                          upgraded to HTTPS (one a line), found by the requests that arrive

HOME is the browser's home folder: a throwaway certificate authority, made on the first visit, is trusted
there (Chromium: its NSS database "$HOME/.pki/nssdb"; Firefox: the profile's own, through certutil).
PROFILE is Chromium's user-data folder or Firefox's profile folder. The names resolve to 127.0.0.1, the
server listens on a free port. Exit status 3: the browser did not finish.
"""
import http.server
import os
import shutil
import ssl
import subprocess
import sys
import threading
import time

import browse

TRACKERS = ["a1.tracker.org", "b0.tracker.org"]
KEPT = ["login.example.com", "www.example.com"]


class Firefox:
    """What Firefox asked for: the names whose first page arrived (a visit), and those whose http://
    page arrived over HTTPS (a return)."""
    visited = set()
    all_visited = threading.Event()
    upgraded = set()
    kept_upgraded = threading.Event()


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
    trust(folder, nssdb)
    return folder


def trust(folder, nssdb):
    """The authority of `folder` trusted in the NSS database `nssdb`, made when missing."""
    password = os.path.join(folder, "password")
    with open(password, "w") as empty:
        empty.write("\n")
    if not os.path.exists(os.path.join(nssdb, "cert9.db")):
        subprocess.run(["certutil", "-d", "sql:" + nssdb, "-N", "-f", password], check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["certutil", "-d", "sql:" + nssdb, "-A", "-n", "veltrane-test", "-t", "C,,", "-i",
                    os.path.join(folder, "ca.pem")], check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def handler(port, with_trackers):
    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def do_GET(self):
            host = self.headers.get("Host", "").split(":")[0]
            if self.path == "/done":
                browse.State.done.set()
            if self.path == "/":
                Firefox.visited.add(host)
                if Firefox.visited.issuperset(KEPT + TRACKERS):
                    Firefox.all_visited.set()
            if self.path == "/probe":
                Firefox.upgraded.add(host)
                if Firefox.upgraded.issuperset(KEPT):
                    Firefox.kept_upgraded.set()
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


def run_firefox(mode, home, profile, folder, port):
    """Firefox on the visit's page or the return's probes. It ends by a signal: under remote control
    (Marionette) it keeps HSTS in memory only, and it writes each HSTS entry to its file at once."""
    os.makedirs(profile, exist_ok=True)
    trust(folder, profile)
    with open(os.path.join(profile, "user.js"), "w") as prefs:
        prefs.write('user_pref("network.dns.localDomains", "%s");\n' % ",".join(KEPT + TRACKERS))
        # Only HSTS may upgrade a page.
        prefs.write('user_pref("dom.security.https_first", false);\n')
        prefs.write('user_pref("dom.security.https_first_schemeless", false);\n')
        prefs.write('user_pref("browser.shell.checkDefaultBrowser", false);\n')
        prefs.write('user_pref("datareporting.policy.dataSubmissionEnabled", false);\n')
        prefs.write('user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);\n')
        prefs.write('user_pref("browser.aboutwelcome.enabled", false);\n')
        prefs.write('user_pref("app.update.enabled", false);\n')
    # Each name as a site of its own (Firefox keeps HSTS per top-level site).
    if mode == "visit":
        urls = ["https://%s:%d/" % (name, port) for name in KEPT + TRACKERS]
        finished = Firefox.all_visited
    else:
        urls = ["http://%s:%d/probe" % (name, port) for name in KEPT + TRACKERS]
        finished = Firefox.kept_upgraded
    program = shutil.which("firefox-esr") or shutil.which("firefox")
    process = subprocess.Popen([program, "--headless", "--no-remote", "--profile", profile, *urls],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               env=dict(os.environ, HOME=home, MOZ_HEADLESS="1"))
    done = finished.wait(60)
    time.sleep(2)  # the file written in the background; the names not kept given their chance to arrive
    process.terminate()
    try:
        process.wait(30)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    if mode == "return":
        print("\n".join(sorted(Firefox.upgraded)))
    return done


def main():
    if len(sys.argv) not in (4, 5) or sys.argv[1] not in ("visit", "return") or \
            sys.argv[4:] not in ([], ["firefox"]):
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
    if sys.argv[4:] == ["firefox"]:
        finished = run_firefox(mode, home, profile, folder, port)
        server.shutdown()
        return 0 if finished else 3
    finished = browse.run_chromium("https://login.example.com:%d/" % port, profile,
                                   ["--host-resolver-rules=MAP * 127.0.0.1"], dict(os.environ, HOME=home))
    server.shutdown()
    return 0 if finished else 3


if __name__ == "__main__":
    sys.exit(main())
