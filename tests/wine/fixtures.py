"""What the client's Wine tests set up around it: the seal service
simulator, the small dialog tool, a relay that fails one service call, the
settings files in the prefix, the browser's record, and a logged-out client's
whole starting point. Every script that needs them imports them from here
(not from another script)."""

import os
import shutil
import socket
import subprocess
import threading

import harness
from harness import Skip

from texts import PIN_CAPTION, TEST_UNIT, TEST_SEAL_NAME

WEB_URL = "http://127.0.0.1:9/sealweb/index.jsp?from=client"
WEBSITE_URL = "http://127.0.0.1:9/website"


def sealservice_binary(tree):
    path = os.environ.get("QEX_SEALSERVICE") or os.path.join(
        os.path.dirname(tree.build_dir), "native", "bin", "qex-sealservice")
    if not os.access(path, os.X_OK):
        raise Skip("no seal service simulator at %s (build the native tree)" % path)
    return path


class SealService:
    """qex-sealservice on a free loopback port, with its own database."""

    def __init__(self, tree, name):
        self.binary = sealservice_binary(tree)
        self.dir = os.path.join(tree.work, name, "service")
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(self.dir)
        self.db = os.path.join(self.dir, "seal.db")
        self.proc = None
        self.port = None

    def register(self, cert_hash, web_url=WEB_URL, need_hw="0"):
        subprocess.run([self.binary, "--db", self.db, "register-seal", "--cert-hash", cert_hash,
                        "--unit", TEST_UNIT, "--name", TEST_SEAL_NAME, "--image-url", "http://127.0.0.1:9/img/seal.png",
                        "--web-url", web_url, "--need-hw", need_hw], check=True, stdout=subprocess.DEVNULL)

    def start(self):
        port_file = os.path.join(self.dir, "port")
        self.proc = subprocess.Popen([self.binary, "--db", self.db, "serve", "--port", "0", "--port-file", port_file],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        harness.wait_until(lambda: os.path.exists(port_file) and open(port_file).read().strip(), 30,
                           "the seal service's port")
        self.port = int(open(port_file).read().strip())
        return self

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait()

    def seal_log(self):
        out = subprocess.run([self.binary, "--db", self.db, "list-seal-log"], check=True, stdout=subprocess.PIPE)
        return [l for l in out.stdout.decode("utf-8", "replace").splitlines() if l.strip()]

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        return False


class FailingLoginQuery:
    """A loopback relay in front of the service that passes every call but
    the login query (queryUkNameByCerBase64), whose connection it closes
    unanswered: the service is "down" for exactly that step."""

    def __init__(self, upstream_port, refuse=b"queryUkNameByCerBase64", hang=False):
        self.upstream_port = upstream_port
        self.refuse = refuse
        self.refused = 0
        # hang: the refused connection is held open and never answered,
        # like a service that takes calls and then hangs.
        self.hang = hang
        self.held = []
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(8)
        self.port = self.sock.getsockname()[1]
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    @staticmethod
    def _read_request(conn):
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = conn.recv(65536)
            if not chunk:
                return data
            data += chunk
        head, _, body = data.partition(b"\r\n\r\n")
        length = 0
        for line in head.split(b"\r\n"):
            if line.lower().startswith(b"content-length:"):
                length = int(line.split(b":", 1)[1])
        while len(body) < length:
            chunk = conn.recv(65536)
            if not chunk:
                break
            body += chunk
        return head + b"\r\n\r\n" + body

    def _serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            request = self._read_request(conn)
            if self.refuse in request:
                self.refused += 1
                if self.hang:
                    self.held.append(conn)
                else:
                    conn.close()
                continue
            with conn:
                conn.sendall(send_and_read(self.upstream_port, request, timeout=None))

    def close(self):
        self.sock.close()
        for conn in self.held:
            conn.close()


class LoginTool:
    """qexlogin.exe: the client's small dialogs and device notifications."""

    def __init__(self, tree):
        self.tree = tree

    def run(self, *args):
        rc, out, _ = harness.run_windows_program(self.tree, "qexlogin.exe", args)
        return rc, harness.parse_fields(out)

    def dialog(self, caption, ms=harness.EVENT_MS):
        rc, f = self.run("dialog", caption, ms)
        assert rc == 0, "no dialog %r within %d ms" % (caption, ms)
        return f

    def type(self, caption, text):
        rc, out, err = harness.run_windows_program(self.tree, "qexlogin.exe", ("type", caption, text))
        assert rc == 0, "could not type into %r: exit %d\n%s%s" % (caption, rc, out, err[-2000:])

    def devchange(self):
        assert self.run("devchange")[0] == 0, "no main window to notify"


def send_and_read(port, data, timeout=120):
    """Sends bytes to 127.0.0.1:port and reads until the peer closes; all
    that came back."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(data)
        got = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                return got
            got += chunk


def write_text(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(text.encode("gbk"))


def configure(tree, service_port, website=WEBSITE_URL, help_url=""):
    """The endpoint in the system folder (both views of it, for 32- and
    64-bit clients) and the web site in the install folder."""
    ws = "[WS]\r\nURL=http://127.0.0.1:%d/qexseal/ws/mycxf\r\n" % service_port
    for sysdir in ("system32", "syswow64"):
        write_text(tree.drive_c("windows", sysdir, "wsconfig.ini"), ws)
    site = "[WEBSITE]\r\nURL=%s\r\n" % website
    if help_url:
        site += "[HELP]\r\nURL=%s\r\n" % help_url
    for pf in ("Program Files", "Program Files (x86)"):
        write_text(tree.drive_c(pf, "ZULQEX", "wsconfig.ini"), site)


def browser_lines(tree):
    if not os.path.exists(tree.browser_log):
        return []
    with open(tree.browser_log, encoding="utf-8", errors="replace") as f:
        return [l.rstrip("\n") for l in f]


def reset_browser_log(tree):
    for path in (tree.browser_log, tree.browser_log + ".show"):
        if os.path.exists(path):
            os.remove(path)


def browser_show_commands(tree):
    """The show command each start of the recording browser was given."""
    path = tree.browser_log + ".show"
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [l.strip() for l in f if l.strip()]


def seal_log_path(tree):
    return tree.drive_d("seallog.txt")


def cert_hash(root, name="KEY1"):
    with open(os.path.join(root, name, "cert-hash.txt")) as f:
        return f.read().strip()


def type_pin(tool, pin):
    f = tool.dialog(PIN_CAPTION)
    tool.type(PIN_CAPTION, pin)
    return f


def press_ok(d, caption):
    d.run("click-msgbox", caption, 1)


def start_logged_out(tree, name, keys=1, register=True):
    """A key root, a running service (seal registered unless told), the
    settings, and an empty log file. Returns (root, service)."""
    root = harness.make_key_root(tree, name, keys)
    service = SealService(tree, name)
    if register and keys:
        service.register(cert_hash(root))
    service.start()
    configure(tree, service.port)
    write_text(seal_log_path(tree), "")
    reset_browser_log(tree)
    return root, service


def set_http_command(tree, command):
    """Replaces (or with None removes) the prefix's "http" open command."""
    reg = os.path.join(tree.work, "http-command.reg")
    with open(reg, "w") as f:
        f.write("REGEDIT4\n\n[-HKEY_CLASSES_ROOT\\http\\shell\\open\\command]\n")
        if command is not None:
            f.write('\n[HKEY_CLASSES_ROOT\\http\\shell\\open\\command]\n@="%s"\n'
                    % command.replace("\\", "\\\\").replace('"', '\\"'))
    rc, _, err = harness.run_windows_program(tree, "regedit", ["/S", "Z:" + reg.replace("/", "\\")])
    assert rc == 0, err


def restore_http_command(tree):
    env = dict(os.environ, QEX_SOURCE_DIR=tree.source_dir, WINEPREFIX=tree.prefix, QEX_BUILD_DIR=tree.build_dir)
    subprocess.run(["bash", os.path.join(tree.source_dir, "scripts", "wine-prefix.d", "20-browser.sh")],
                   env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
