"""Debian's Chromium and Firefox ESR showing pages as a real site would:
on a host name of their own (mapped to 127.0.0.1) whose address the browser
takes for a public one, so that its local network protection guards the
client's port against them. Managed policies go into a private mount
namespace (unshare -m), so the machine's own browser settings are never
touched; they come from the Wine registry, as the setup program writes them
for Windows browsers (policy_from_registry).

Chromium is driven over --remote-debugging-pipe (permissions are set before
the page opens); Firefox headless has no DevTools of this kind, so its pages
report to the test's own server as every page here does."""

import contextlib
import json
import os
import shutil
import signal
import subprocess
import tempfile

import harness
from harness import Skip

CHROMIUM_ETC = "/etc/chromium"
PAGE_KIND_PUBLIC = "public"


# --- policies from the Wine registry -----------------------------------------

def _unescape_reg(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append(text[i + 1])
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def parse_reg_export(text):
    """A .reg file (as reg export writes it) as {key path: {value name: value}}:
    REG_SZ values as text, REG_DWORD as int; other kinds are left out."""
    keys, current, pending = {}, None, ""
    for raw in text.splitlines():
        line = pending + raw.strip()
        pending = ""
        if line.endswith("\\") and "=hex" in line:
            pending = line[:-1]
            continue
        if line.startswith("[") and line.endswith("]"):
            current = keys.setdefault(line[1:-1], {})
        elif current is not None and line.startswith('"'):
            # "name"="value" or "name"=dword:0000000a
            end = 1
            while end < len(line) and not (line[end] == '"' and line[end - 1] != "\\"):
                end += 1
            name = _unescape_reg(line[1:end])
            rest = line[end + 1:]
            if not rest.startswith("="):
                continue
            rest = rest[1:]
            if rest.startswith('"') and rest.endswith('"'):
                current[name] = _unescape_reg(rest[1:-1])
            elif rest.startswith("dword:"):
                current[name] = int(rest[len("dword:"):], 16)
    return keys


def registry_subtree(keys, root):
    """The policy object under `root` (a key path of `keys`): a key whose
    values are all numbered 1, 2, ... and which has no subkeys is a list (in
    that order), as browsers read list policies from the registry; any
    other key is an object of its values and its subkeys."""
    prefix = root.lower() + "\\"
    children = {}
    for path in keys:
        if path.lower().startswith(prefix):
            name = path[len(prefix):].split("\\", 1)[0]
            children.setdefault(name, None)
    values = keys.get(root)
    if values is None:
        values = next((v for p, v in keys.items() if p.lower() == root.lower()), {})
    if values and not children and all(n.isdigit() for n in values):
        return [values[n] for n in sorted(values, key=int)]
    result = dict(values)
    for name in children:
        result[name] = registry_subtree(keys, root + "\\" + name)
    return result


def policy_from_registry(tree, key):
    """The policies under HKLM\\`key` (e.g. SOFTWARE\\Policies\\Google\\Chrome)
    as an object, from both registry views (a 32-bit setup program without
    a 64-bit view writes to the 32-bit one); {} when neither has the key."""
    merged = {}
    for view in ("32", "64"):
        handle, path = tempfile.mkstemp(suffix=".reg", dir=tree.work)
        os.close(handle)
        try:
            rc, _, _ = harness.run_windows_program(
                tree, "reg", ["export", "HKLM\\" + key, "Z:" + path.replace("/", "\\"), "/y", "/reg:" + view])
            if rc != 0:
                continue
            with open(path, "rb") as f:
                data = f.read()
        finally:
            os.remove(path)
        text = data.decode("utf-16") if data[:2] in (b"\xff\xfe", b"\xfe\xff") else data.decode("utf-8", "replace")
        keys = parse_reg_export(text)
        root = "HKEY_LOCAL_MACHINE\\" + key
        if any(p.lower() == root.lower() for p in keys):
            for name, value in registry_subtree(keys, root).items():
                merged.setdefault(name, value)
    return merged


# --- Chromium ------------------------------------------------------------------

class PipeBrowser:
    """A browser with the DevTools protocol on fds 3 (commands in) and 4
    (answers out), messages ending in NUL."""

    def __init__(self, argv):
        cmd_r, cmd_w = os.pipe()
        out_r, out_w = os.pipe()

        def child():
            # Through fresh numbers, so dup2 never lands on itself (which
            # would keep close-on-exec).
            a, b = os.dup(cmd_r), os.dup(out_w)
            os.dup2(a, 3)
            os.dup2(b, 4)

        self.proc = subprocess.Popen(argv, close_fds=False, preexec_fn=child, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(cmd_r)
        os.close(out_w)
        self.commands = os.fdopen(cmd_w, "wb", buffering=0)
        self.answers = os.fdopen(out_r, "rb", buffering=0)
        self.next_id = 0
        self.pending = b""

    def call(self, method, **params):
        self.next_id += 1
        self.commands.write(json.dumps({"id": self.next_id, "method": method, "params": params}).encode() + b"\0")
        while True:
            while b"\0" not in self.pending:
                chunk = self.answers.read(65536)
                if not chunk:
                    raise AssertionError("the browser closed its DevTools pipe during %s" % method)
                self.pending += chunk
            message, _, self.pending = self.pending.partition(b"\0")
            answer = json.loads(message)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise AssertionError("%s: %s" % (method, answer["error"]))
                return answer.get("result", {})

    def close(self):
        for f in (self.commands, self.answers):
            with contextlib.suppress(OSError):
                f.close()
        end_session(self.proc)


def end_session(proc):
    """Ends a browser started in a session of its own, helpers and all."""
    with contextlib.suppress(ProcessLookupError):
        os.killpg(proc.pid, signal.SIGTERM)
    try:
        proc.wait(30)
    except subprocess.TimeoutExpired:
        with contextlib.suppress(ProcessLookupError):
            os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()


def with_bind_mount(folder, over, argv):
    """`argv` in a private mount namespace in which `folder` stands in for `over`."""
    return ["unshare", "-m", "sh", "-c", 'mount --bind "$0" "$1" && shift && exec "$@"', folder, over] + argv


def shadow_folder(original, work, files):
    """A copy of the folder `original` (if it exists) with `files`
    ({relative path: text}) added, to bind over it."""
    folder = tempfile.mkdtemp(prefix="qex-shadow-", dir=work)
    if os.path.isdir(original):
        shutil.rmtree(folder)
        shutil.copytree(original, folder, symlinks=True)
    for rel, text in files.items():
        path = os.path.join(folder, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    return folder


def need_unshare():
    probe = subprocess.run(["unshare", "-m", "true"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    if probe.returncode != 0:
        raise Skip("no private mount namespaces here (unshare -m needs root)")


def chromium_site_flags(hosts, public_ports):
    """Host names mapped to 127.0.0.1 and the page servers' ports made public."""
    return ["--host-resolver-rules=" + ", ".join("MAP %s 127.0.0.1" % h for h in hosts),
            "--ip-address-space-overrides=" + ",".join("127.0.0.1:%d=%s" % (p, PAGE_KIND_PUBLIC)
                                                       for p in public_ports)]


@contextlib.contextmanager
def chromium(tree, url, hosts, public_ports, policy=None, permissions=()):
    """Headless Chromium showing `url` as a public site; `policy` (an object)
    as its managed policy; `permissions`: (origin, name, setting) set over
    DevTools before the page opens."""
    if not shutil.which("chromium"):
        raise Skip("chromium is not installed")
    profile = tempfile.mkdtemp(prefix="qex-chromium-", dir=tree.work)
    argv = ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--ignore-certificate-errors", "--user-data-dir=" + profile, "--remote-debugging-pipe"]
    argv += chromium_site_flags(hosts, public_ports) + ["about:blank"]
    shadow = None
    if policy is not None:
        need_unshare()
        shadow = shadow_folder(CHROMIUM_ETC, tree.work, {"policies/managed/qex.json": json.dumps(policy)})
        argv = with_bind_mount(shadow, CHROMIUM_ETC, argv)
    browser = PipeBrowser(argv)
    try:
        for origin, name, setting in permissions:
            browser.call("Browser.setPermission", permission={"name": name}, setting=setting, origin=origin)
        browser.call("Target.createTarget", url=url)
        yield browser
    finally:
        browser.close()
        shutil.rmtree(profile, ignore_errors=True)
        if shadow:
            shutil.rmtree(shadow, ignore_errors=True)


# --- Firefox -------------------------------------------------------------------

def firefox_program():
    for name in ("firefox-esr", "firefox"):
        path = shutil.which(name)
        if path:
            return path
    return None


@contextlib.contextmanager
def firefox(tree, url, hosts, public_ports, policies=None):
    """Headless Firefox showing `url` as a public site, with `policies` (the
    object under "policies") in the install's distribution/policies.json."""
    program = firefox_program()
    if not program:
        raise Skip("firefox is not installed")
    profile = tempfile.mkdtemp(prefix="qex-firefox-", dir=tree.work)
    prefs = {
        "network.dns.localDomains": ",".join(hosts),   # these names resolve to the loopback address
        "network.lna.address_space.public.override": ",".join("127.0.0.1:%d" % p for p in public_ports),
        "browser.shell.checkDefaultBrowser": False,
        "datareporting.policy.dataSubmissionEnabled": False,
        "browser.aboutwelcome.enabled": False,
        "app.update.disabledForTesting": True,
    }
    with open(os.path.join(profile, "user.js"), "w") as f:
        for name, value in prefs.items():
            f.write("user_pref(%s, %s);\n" % (json.dumps(name), json.dumps(value)))
    argv = [program, "--headless", "--no-remote", "--profile", profile, url]
    shadow = None
    if policies is not None:
        need_unshare()
        distribution = os.path.join(os.path.dirname(os.path.realpath(program)), "distribution")
        shadow = shadow_folder(distribution, tree.work, {"policies.json": json.dumps({"policies": policies})})
        argv = with_bind_mount(shadow, distribution, argv)
    browser = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        yield browser
    finally:
        end_session(browser)
        shutil.rmtree(profile, ignore_errors=True)
        if shadow:
            shutil.rmtree(shadow, ignore_errors=True)
