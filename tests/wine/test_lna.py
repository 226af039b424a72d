#!/usr/bin/env python3
"""qexseal.js on pages of a real site, against the browsers' local network
protection and the real client under Wine: the page is on a host name of
its own (seal.test, mapped to 127.0.0.1) that the browser takes for a public
address, so the browser guards the client's port against it, as it does for
every sealing site that is not on the user's PC.

Without a policy a non-secure page is blocked and the library says so
(BLOCKED, not NOT_RUNNING); an https page seals once the user's permission
is granted and is blocked when it is denied. With the policies the setup
program writes for an administrator's list of pages (read back from the
Wine registry after a silent install), the listed page seals, an unlisted
one reaches the client and is refused by its origin gate, and a stopped
client is NOT_RUNNING again. Also: a request the page stopped waiting for
while the client still held it is sealed once and the page is told."""

import json
import os
import shutil
import ssl
import subprocess
import sys

import harness
from harness import Skip
import browsers
import test_gate
import test_sdk
import test_seal
from test_sdk import PageServer
from texts import SIGNED, ORIGIN_REFUSED, ORIGIN_NOT_LISTED

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "installer"))
import test_installer  # noqa: E402

SITE_HOST = "seal.test"
OTHER_HOST = "other.test"
LOOPBACK = "loopback-network"
CHROME_KEY = "SOFTWARE\\Policies\\Google\\Chrome"
EDGE_KEY = "SOFTWARE\\Policies\\Microsoft\\Edge"
FIREFOX_KEY = "SOFTWARE\\Policies\\Mozilla\\Firefox"
REPORT_S = 120

# Page helpers beside outcome() and report(): timed() adds how long a call
# took; step(name) waits until the test serves /step/<name>.
HELPERS = """<script>
function timed(p) {
  var t = Date.now();
  return outcome(p).then(function (o) { o.ms = Date.now() - t; return o; });
}
function step(name) {
  return fetch("/step/" + name).then(function (r) {
    if (r.ok) return null;
    return new Promise(function (ok) { setTimeout(ok, 200); }).then(function () { return step(name); });
  });
}
</script>"""


def page(scenario):
    return test_sdk.PAGE % {"load": '<script src="/sdk/qexseal.js"></script>\n' + HELPERS, "type": "",
                            "imports": "", "scenario": scenario}


def sign_call(text, extra=""):
    """A timed QexSeal.sign of `text`; `extra` adds options (JS source)."""
    return "timed(QexSeal.sign(%s, { %s }))" % (json.dumps(text), extra)


class Sites:
    """The sealing site over http and over https (a self-signed certificate
    for its names), both on 127.0.0.1 and reached by name."""

    def __init__(self, tree):
        if not shutil.which("openssl"):
            raise Skip("openssl is not installed")
        folder = os.path.join(tree.work, "lna-tls")
        os.makedirs(folder, exist_ok=True)
        cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                        "-days", "2", "-subj", "/CN=" + SITE_HOST,
                        "-addext", "subjectAltName=DNS:%s,DNS:%s" % (SITE_HOST, OTHER_HOST)],
                       check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(cert, key)
        self.http = PageServer(tree, "127.0.0.1")
        self.https = PageServer(tree, "127.0.0.1", tls=tls)
        self.site = "http://%s:%d" % (SITE_HOST, self.http.port)
        self.other = "http://%s:%d" % (OTHER_HOST, self.http.port)
        self.secure_site = "https://%s:%d" % (SITE_HOST, self.https.port)
        self.hosts = (SITE_HOST, OTHER_HOST)
        self.ports = (self.http.port, self.https.port)

    def server_of(self, url):
        return self.https if url.startswith("https:") else self.http

    def close(self):
        self.http.close()
        self.https.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


def in_chromium(tree, sites, url, scenario, reports=1, **kw):
    """Opens `url` (its page runs `scenario`) and returns its first
    `reports` reports."""
    server = sites.server_of(url)
    path = url.split("/", 3)[3]
    server.pages["/" + path] = page(scenario)
    with browsers.chromium(tree, url, sites.hosts, sites.ports, **kw):
        return [server.wait_report(REPORT_S) for _ in range(reports)]


def installed_policies(tree, origins):
    """The policies a silent install with /ORIGINS writes for Chromium
    (Chrome's, else Edge's) and Firefox, read back from the registry; the
    prefix is put back afterwards."""
    if not os.path.exists(tree.exe("QEXTivara-setup.exe")):
        raise Skip("this tree has no setup program")
    with test_installer.Restoring(tree):
        rc = test_installer.setup(tree, "QEXTivara-setup.exe", "/S", "/NOAUTOSTART", "/ORIGINS=" + origins)
        assert rc == 0, "setup exit %d" % rc
        chrome = browsers.policy_from_registry(tree, CHROME_KEY) or browsers.policy_from_registry(tree, EDGE_KEY)
        firefox = browsers.policy_from_registry(tree, FIREFOX_KEY)
        for key in (CHROME_KEY, EDGE_KEY, FIREFOX_KEY):
            for view in ("/reg:32", "/reg:64"):
                harness.run_windows_program(tree, "reg", ["delete", "HKLM\\" + key, "/f", view])
    return chrome, firefox


def seals(tree, service):
    return len(service.seal_log())


def public_pages_without_policy(tree):
    """Chromium: a non-secure page is BLOCKED at once and nothing is sealed;
    an https page seals once the permission is granted and is BLOCKED when
    it is denied. Firefox: the request is held for the user's answer (or
    blocked), never taken for a client that is not running."""
    with Sites(tree) as sites:
        d, tool, root, service = test_gate.gated_client(tree, "lna_plain",
                                                        "%s, %s" % (sites.site, sites.secure_site))
        key_dir = os.path.join(root, "KEY1")
        with service, harness.start_client(tree, root):
            test_seal.log_in(d, tool)
            before = (d.dump()["status"].count(SIGNED), seals(tree, service))

            # No time-out ran for the BLOCKED: the default one is minutes.
            [r] = in_chromium(tree, sites, sites.site + "/plain", sign_call("abc"))
            assert not r["ok"] and r["code"] == "BLOCKED", r
            assert "https" in r["message"], r
            print("note: BLOCKED after %d ms" % r["ms"], flush=True)
            assert (d.dump()["status"].count(SIGNED), seals(tree, service)) == before

            text = "同意盖章"
            [r] = in_chromium(tree, sites, sites.secure_site + "/granted", sign_call(text),
                              permissions=[(sites.secure_site, LOOPBACK, "granted")])
            test_sdk.assert_sealed(r, text, key_dir)
            [r] = in_chromium(tree, sites, sites.secure_site + "/denied", sign_call(text),
                              permissions=[(sites.secure_site, LOOPBACK, "denied")])
            assert not r["ok"] and r["code"] == "BLOCKED", r
            assert "网站设置" in r["message"], r

            # Whatever comes first: the question or the call's end.
            scenario = ("new Promise(function (told) { window.told = told; %s.then(told); })"
                        % sign_call(text, "onPermissionPrompt: function (e) { window.told({ asked: e.state }); }"))
            sites.http.pages["/firefox"] = page(scenario)
            with browsers.firefox(tree, sites.site + "/firefox", sites.hosts, sites.ports):
                r = sites.http.wait_report(REPORT_S)
            assert r.get("asked") == "prompt" or r.get("code") == "BLOCKED", r
            assert d.dump()["status"].count(SIGNED) == before[0] + 1
            d.run("wm-close")
            d.wait_gone()


def pages_with_the_installers_policies(tree):
    """The policies a silent install with /ORIGINS writes, as the browsers
    read them: the listed page seals in Chromium and in Firefox; an
    unlisted page reaches the client and its gate refuses it; after a seal,
    a stopped client is NOT_RUNNING, though Chromium still reads "denied"."""
    with Sites(tree) as sites:
        chrome_policy, firefox_policies = installed_policies(tree, "%s, %s" % (sites.site, sites.secure_site))
        assert chrome_policy and firefox_policies, \
            "the setup program wrote no browser policies for /ORIGINS (Chromium: %s, Firefox: %s)" \
            % (json.dumps(chrome_policy), json.dumps(firefox_policies))
        print("note: from the registry, Chromium: %s; Firefox: %s"
              % (json.dumps(chrome_policy), json.dumps(firefox_policies)), flush=True)
        d, tool, root, service = test_gate.gated_client(tree, "lna_policy",
                                                        "%s, %s" % (sites.site, sites.secure_site))
        key_dir = os.path.join(root, "KEY1")
        with service, harness.start_client(tree, root):
            test_seal.log_in(d, tool)
            text = "同意盖章"
            [r] = in_chromium(tree, sites, sites.other + "/unlisted", sign_call(text), policy=chrome_policy)
            assert not r["ok"] and r["code"] == "REFUSED" and r["message"] == ORIGIN_REFUSED, r
            assert d.dump()["status"][-1] == ORIGIN_NOT_LISTED + sites.other, d.dump()["status"][-3:]

            sites.http.pages["/firefox-listed"] = page(sign_call(text))
            with browsers.firefox(tree, sites.site + "/firefox-listed", sites.hosts, sites.ports,
                                  policies=firefox_policies):
                r = sites.http.wait_report(REPORT_S)
            test_sdk.assert_sealed(r, text, key_dir)

            scenario = ("%s.then(function (first) { report(first); return step('again'); })"
                        ".then(function () { return %s; })" % (sign_call(text), sign_call("再次")))
            sites.http.pages["/listed"] = page(scenario)
            with browsers.chromium(tree, sites.site + "/listed", sites.hosts, sites.ports, policy=chrome_policy):
                r = sites.http.wait_report(REPORT_S)
                test_sdk.assert_sealed(r, text, key_dir)
                d.run("wm-close")
                d.wait_gone()
                harness.wait_until(harness.port_free, harness.EXIT_S, "the bridge's port to close")
                sites.http.pages["/step/again"] = "go"
                r = sites.http.wait_report(REPORT_S)
            assert not r["ok"] and r["code"] == "NOT_RUNNING", r


def timed_out_request_is_sealed_once(tree):
    """The seal service answers slowly, past the page's short timeoutMs: the
    call says TIMEOUT, the next call waits until the client has answered
    the first, the first's seal reaches onLateReply, and each text is
    sealed once."""
    with Sites(tree) as sites:
        d, tool, root, service = test_gate.gated_client(tree, "lna_late", sites.secure_site)
        key_dir = os.path.join(root, "KEY1")
        with service, harness.start_client(tree, root):
            test_seal.log_in(d, tool)
            signed = d.dump()["status"].count(SIGNED)
            logged = seals(tree, service)
            subprocess.run([service.binary, "--db", service.db, "set-fault", "delay:4000"], check=True)
            scenario = ("Promise.all([%s.then(function (o) { report({ first: o }); }), %s])"
                        ".then(function (r) { return { second: r[1] }; })"
                        % (sign_call("第一份", "timeoutMs: 2000, onLateReply: function (r) { report({ late: r }); }"),
                           sign_call("第二份")))
            reports = in_chromium(tree, sites, sites.secure_site + "/late", scenario, reports=3,
                                  permissions=[(sites.secure_site, LOOPBACK, "granted")])
            assert reports[0]["first"]["code"] == "TIMEOUT", reports
            # The first's seal comes late, and before the second is sealed.
            assert "late" in reports[1], reports
            test_sdk.assert_sealed({"ok": True, "reply": reports[1]["late"]}, "第一份", key_dir)
            test_sdk.assert_sealed(reports[2]["second"], "第二份", key_dir)
            assert d.dump()["status"].count(SIGNED) == signed + 2
            # The client logs each seal with the service: two here.
            assert seals(tree, service) == logged + 2, service.seal_log()
            d.run("wm-close")
            d.wait_gone()


if __name__ == "__main__":
    raise SystemExit(harness.main([
        public_pages_without_policy,
        pages_with_the_installers_policies,
        timed_out_request_is_sealed_once,
    ]))
