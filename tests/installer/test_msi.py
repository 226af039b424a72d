#!/usr/bin/env python3
"""QEXTivara.msi under Wine's msiexec, as a deployment tool runs it: silent
install with properties, the installed client and control, the browser
policies QEXPolicy.exe writes (read back in the 64-bit view, as
test_installer.py does), repair, an upgrade by a package of a later
version, and uninstall. Each case has its
sandbox's own prefix, so nothing needs putting back; the tree's own
Glyphon.ocx, which the prefix set-up registers, is unregistered first so
that only the package's registration can make the control creatable."""

import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "wine"))
sys.path.insert(0, os.path.join(SOURCE, "installer", "msi"))

import harness  # noqa: E402
from harness import Driver, Skip, parse_fields, wait_until  # noqa: E402
import build as msi_build  # noqa: E402
from test_installer import (BRIDGE_PUBLIC, CHROME, EDGE, FIREFOX_SKIP, LOCAL, LOOPBACK, OVERRIDES,  # noqa: E402
                            assert_no_policies, browser_policies, reg_add, reg_values)

INSTALL_DIR = "C:\\Program Files (x86)\\ZULQEX"
RUN_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Run"
REMEMBERED = "Software\\ZULQEX\\QEXTivara"
UNINSTALL = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
CLSID = "{60F0B6B1-1AD2-482C-909E-113D0D771BE3}"
PROGID = "GLYPHON.GlyphonCtrl.1"
TYPELIB = "Software\\Classes\\TypeLib\\{4CB5EEB1-0402-4F48-B245-9AD357E5A203}\\1.0\\0\\win32"
REGDB_E_CLASSNOTREG = "0x80040154"
VENDOR_DLLS = ("mtoken_gm3000.dll", "QEXMultiCACryptModule.dll")

SERVICE = "http://127.0.0.1:18081/qexseal/ws/mycxf"
SITE = "http://127.0.0.2:18082/seal/index.html?from=msi"
HELP = "http://127.0.0.2:18082/help/guide.html"
ORIGINS = "https://seal.example.cn, http://127.0.0.1:8080"
NEW_ORIGINS = "https://new.example.cn:8443"


def installed(tree, *parts):
    return tree.drive_c("Program Files (x86)", "ZULQEX", *parts)


def system_config(tree, folder="syswow64"):
    return tree.drive_c("windows", folder, "wsconfig.ini")


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def msiexec(tree, *args, env=None):
    """msiexec with a log of its own (kept in the sandbox on failure); the exit code."""
    log = os.path.join(tree.work, "msiexec-%d.log" % len(os.listdir(tree.work)))
    rc, out, err = harness.run_windows_program(tree, "msiexec", list(args) + ["/l*v", windows_path(log)],
                                               env=None if env is None else dict(os.environ, **env))
    return rc


def read_gbk(path):
    with open(path, "rb") as f:
        return f.read().decode("gbk")


def probe(tree, *args):
    rc, out, _ = harness.run_windows_program(tree, "qexinstprobe.exe", args)
    return rc, parse_fields(out)


def reg(tree, root, key, value):
    rc, f = probe(tree, "reg", root, key, value)
    return f.get("value") if rc == 0 else None


def product_code(version):
    wxs = open(os.path.join(SOURCE, "installer", "QEXTivara.wxs"), encoding="utf-8").read()
    return "{%s}" % msi_build.product_code(version, wxs)


def next_version(version):
    parts = [int(p) for p in version.split(".")]
    parts[3] += 1
    return ".".join(str(p) for p in parts)


def tree_version(tree):
    with open(os.path.join(tree.build_dir, "CMakeCache.txt"), encoding="utf-8") as f:
        return re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(\S+)$", f.read(), re.M).group(1)


def prepare(tree):
    for exe in ("QEXTivara.msi", "qexinstprobe.exe", "qexdrive.exe"):
        if not os.path.exists(tree.exe(exe)):
            raise Skip("%s not built" % exe)
    os.makedirs(tree.work, exist_ok=True)
    subprocess.run([tree.wine_run, "regsvr32", "/u", "/s", windows_path(tree.exe("Glyphon.ocx"))],
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    assert probe(tree, "create", CLSID)[0] == 1, "the control is creatable before the package is installed"


def assert_control_registered(tree):
    rc, f = probe(tree, "create", CLSID)
    assert rc == 0 and f["lookit"] == "2", ("control not created through COM", rc, f)
    rc, f = probe(tree, "progid", PROGID)
    assert rc == 0 and f["clsid"] == CLSID, (rc, f)
    assert f["server"].lower() == (INSTALL_DIR + "\\Glyphon.ocx").lower(), f
    assert (reg(tree, "HKLM", TYPELIB, "@") or "").lower() == (INSTALL_DIR + "\\Glyphon.ocx").lower()


def assert_settings(tree, service, site, help_url, origins):
    rc, f = probe(tree, "settings")
    assert rc == 0 and f["install_config"] == INSTALL_DIR + "\\wsconfig.ini", f
    assert (f["endpoint"], f["website"], f["help"], f["origins"]) == (service, site, help_url, origins), f


def start_installed_client(tree):
    """The installed client as the Run entry starts it, the vendor's pieces
    found on PATH (the tree's simulated ones) and one simulated key plugged
    in: only then does it read the install folder's settings at start-up."""
    keys = harness.make_key_root(tree, "msi", 1)
    client = harness.Client(tree, env={"WINEPATH": windows_path(tree.bin), "QEX_SKF_ROOT": keys})
    client.exe = INSTALL_DIR + "\\QEXTivara.exe"
    client.log = open(os.path.join(tree.work, "client.log"), "wb")
    client.proc = subprocess.Popen([tree.wine_run, client.exe], env=client.env, cwd=tree.work,
                                   stdin=subprocess.DEVNULL, stdout=client.log, stderr=subprocess.STDOUT)
    return client


def install_repair_upgrade_uninstall(tree):
    """Silent install with every property: files, settings, Run entry and a
    control COM creates; the installed client starts and reads them. A
    repair puts back a deleted settings file. A package of the next version
    replaces this one in place, keeping the settings it is not given.
    The browser policies for ORIGINS come after an administrator's values,
    and the upgrade's other list replaces only ours. Uninstall leaves none
    of it, and the administrator's values as they were."""
    prepare(tree)
    version = tree_version(tree)
    reg_add(tree, CHROME + LOOPBACK, "1", "https://admin.example")
    reg_add(tree, FIREFOX_SKIP, "1", "admin.example")
    rc = msiexec(tree, "/i", windows_path(tree.exe("QEXTivara.msi")), "/qn", "SERVICEURL=" + SERVICE,
                 "WEBSITE=" + SITE, "HELP=" + HELP, "ORIGINS=" + ORIGINS)
    assert rc == 0, "msiexec /i exit %d" % rc
    for name in ("QEXTivara.exe", "Glyphon.ocx", "wsconfig.ini"):
        assert os.path.isfile(installed(tree, name)), "%s not installed" % name
    assert not os.path.exists(tree.drive_c("Program Files", "ZULQEX")), "installed under Program Files"
    for name in ("QEXTivara.exe", "Glyphon.ocx"):
        with open(installed(tree, name), "rb") as a, open(tree.exe(name), "rb") as b:
            assert a.read() == b.read(), "installed %s differs from the tree's" % name
    assert os.path.isfile(system_config(tree)), "no wsconfig.ini in the 32-bit system folder"
    assert not os.path.exists(system_config(tree, "system32")), "wrote the 64-bit system folder"
    assert_settings(tree, SERVICE, SITE, HELP, ORIGINS)
    assert reg(tree, "HKLM", RUN_KEY, "QEXTivara") == '"%s\\QEXTivara.exe"' % INSTALL_DIR
    assert_control_registered(tree)
    # Neither vendor piece is anywhere Windows would look: the silent
    # install goes on and its log names both.
    log = read_gbk(installed(tree, "install.log"))
    for dll in VENDOR_DLLS:
        assert "缺少: " + dll in log, log
    old_code = product_code(version)
    assert reg(tree, "HKLM", UNINSTALL + old_code, "DisplayVersion") == msi_build.msi_version(version)
    pages = {"1": "https://seal.example.cn", "2": "http://127.0.0.1:8080"}
    assert browser_policies(tree) == {
        "chrome." + OVERRIDES: {"1": BRIDGE_PUBLIC},
        "chrome." + LOOPBACK: {"1": "https://admin.example", "2": "https://seal.example.cn",
                               "3": "http://127.0.0.1:8080"},
        "chrome." + LOCAL: pages,
        "edge." + OVERRIDES: {"1": BRIDGE_PUBLIC}, "edge." + LOOPBACK: pages, "edge." + LOCAL: pages,
        "firefox": {"1": "admin.example", "2": "seal.example.cn", "3": "127.0.0.1"},
    }, browser_policies(tree)
    assert os.path.isfile(installed(tree, "QEXPolicy.rec")), "no record of the values written"
    assert "QEXPolicy.exe apply" in read_gbk(installed(tree, "install.log"))

    d = Driver(tree)
    client = start_installed_client(tree)
    try:
        d.wait_window(harness.FIRST_WINDOW_MS)
        d.wait_line(harness.STARTUP_ONE_KEY)
        assert d.dump()["ctl.1005.visible"] == "1", "help link hidden: installed [HELP] URL not read"
        d.run("click", 2)
        assert d.wait_gone() and client.wait_exit(), "client did not exit"
    finally:
        client.kill()
        client.log.close()

    # Repair restores what went missing, with the remembered values.
    os.remove(installed(tree, "wsconfig.ini"))
    # (What msiexec /fa does; Wine's msiexec takes only this form of it.)
    rc = msiexec(tree, "/i", windows_path(tree.exe("QEXTivara.msi")), "/qn", "REINSTALL=ALL",
                 "REINSTALLMODE=amus")
    assert rc == 0, "repair exit %d" % rc
    assert_settings(tree, SERVICE, SITE, HELP, ORIGINS)

    # The next version, from the same source and files.
    newer = next_version(version)
    new_msi = os.path.join(tree.work, "QEXTivara-%s.msi" % newer)
    subprocess.run([sys.executable, os.path.join(SOURCE, "installer", "msi", "build.py"), "--version", newer,
                    "--bin", tree.bin, "--out", new_msi], check=True, stdout=subprocess.DEVNULL)
    new_help = "http://127.0.0.2:18082/help/new.html"
    rc = msiexec(tree, "/i", windows_path(new_msi), "/qn", "HELP=" + new_help, "ORIGINS=" + NEW_ORIGINS)
    assert rc == 0, "upgrade exit %d" % rc
    new_code = product_code(newer)
    assert reg(tree, "HKLM", UNINSTALL + old_code, "DisplayVersion") is None, "the older version is still installed"
    assert reg(tree, "HKLM", UNINSTALL + new_code, "DisplayVersion") == msi_build.msi_version(newer)
    assert_settings(tree, SERVICE, SITE, new_help, NEW_ORIGINS)
    p = browser_policies(tree)
    assert p["chrome." + LOOPBACK] == {"1": "https://admin.example", "2": "https://new.example.cn:8443"}, p
    assert p["edge." + LOCAL] == {"1": "https://new.example.cn:8443"} and p["edge." + OVERRIDES] == {
        "1": BRIDGE_PUBLIC}, p
    assert p["firefox"] == {"1": "admin.example", "2": "new.example.cn"}, p
    assert_control_registered(tree)
    assert reg(tree, "HKLM", RUN_KEY, "QEXTivara") == '"%s\\QEXTivara.exe"' % INSTALL_DIR

    # The older package refuses to replace the newer one.
    rc = msiexec(tree, "/i", windows_path(tree.exe("QEXTivara.msi")), "/qn")
    assert rc != 0, "the older package installed over the newer one"
    assert reg(tree, "HKLM", UNINSTALL + new_code, "DisplayVersion") == msi_build.msi_version(newer)

    rc = msiexec(tree, "/x", new_code, "/qn")
    assert rc == 0, "msiexec /x exit %d" % rc
    assert not os.path.exists(installed(tree)), "install folder left: %s" % os.listdir(installed(tree))
    assert not os.path.exists(system_config(tree)), "system-folder wsconfig.ini left behind"
    assert reg(tree, "HKLM", RUN_KEY, "QEXTivara") is None, "Run entry left behind"
    rc, f = probe(tree, "create", CLSID)
    assert rc == 1 and f["hr"] == REGDB_E_CLASSNOTREG, ("control still registered", f)
    assert probe(tree, "progid", PROGID)[0] == 1, "ProgID left behind"
    assert reg(tree, "HKLM", TYPELIB, "@") is None, "type library registration left behind"
    for name in ("ServiceURL", "Website", "Help", "Origins"):
        assert reg(tree, "HKLM", REMEMBERED, name) is None, "remembered %s left behind" % name
    assert reg(tree, "HKLM", UNINSTALL + new_code, "DisplayVersion") is None
    p = browser_policies(tree)
    assert p == dict({k: None for k in p}, **{"chrome." + LOOPBACK: {"1": "https://admin.example"},
                                                "firefox": {"1": "admin.example"}}), p
    assert reg_values(tree, EDGE.rstrip("\\")) is None, "Edge key we created left behind"


def machine_config_kept_without_autostart(tree):
    """A system-folder wsconfig.ini that was there before is the machine's:
    the package sets [WS] URL in it and on uninstall takes back only that
    key. NOAUTOSTART leaves out the Run entry; settings given no value are
    not written (the client sees them unset). The vendor's pieces are found
    on PATH, as the loader would find them. Browser policies that cannot be
    written fail the installation. NOBROWSERPOLICY writes none; it is not
    remembered (a repair without it writes them), and given to the next
    version it takes out what the older one recorded."""
    prepare(tree)
    with open(system_config(tree), "wb") as f:
        f.write(b"[WS]\r\nURL=http://old.example/ws/mycxf\r\n[OTHER]\r\nKEEP=1\r\n")
    # A record QEXPolicy.exe cannot write: the policies cannot be applied,
    # and the installation fails as a whole rather than report success.
    os.makedirs(installed(tree, "QEXPolicy.rec"))
    rc = msiexec(tree, "/i", windows_path(tree.exe("QEXTivara.msi")), "/qn", "ORIGINS=" + ORIGINS)
    # (Windows says 1603, Wine 1627; the exit status keeps the low byte.)
    assert rc != 0, "install with policies that cannot be written reported success"
    assert_no_policies(tree)
    assert reg(tree, "HKLM", UNINSTALL + product_code(tree_version(tree)), "DisplayVersion") is None
    shutil.rmtree(installed(tree))
    rc = msiexec(tree, "/i", windows_path(tree.exe("QEXTivara.msi")), "/qn", "SERVICEURL=" + SERVICE,
                 "ORIGINS=" + ORIGINS, "NOAUTOSTART=1", "NOBROWSERPOLICY=1",
                 env={"WINEPATH": windows_path(tree.bin)})
    assert rc == 0, "msiexec /i exit %d" % rc
    assert_no_policies(tree)
    log = read_gbk(installed(tree, "install.log"))
    assert "缺少" not in log, log
    for dll in VENDOR_DLLS:
        assert ("已找到: " + windows_path(tree.bin) + "\\" + dll).lower() in log.lower(), log
    assert reg(tree, "HKLM", RUN_KEY, "QEXTivara") is None, "Run entry despite NOAUTOSTART"
    assert_settings(tree, SERVICE, "", "", ORIGINS)
    with open(installed(tree, "wsconfig.ini"), "rb") as f:
        text = f.read()
    assert b"WEBSITE" not in text and b"HELP" not in text, text
    assert_control_registered(tree)

    msi = windows_path(tree.exe("QEXTivara.msi"))
    assert msiexec(tree, "/i", msi, "/qn", "REINSTALL=ALL", "REINSTALLMODE=amus") == 0, "repair failed"
    assert browser_policies(tree)["firefox"] == {"1": "seal.example.cn", "2": "127.0.0.1"}, browser_policies(tree)

    # Windows removes the older version of a major upgrade with
    # UPGRADINGPRODUCTCODE set (Wine's msiexec does not): the policies and
    # their record stay, for the new version's run to replace or, here,
    # with NOBROWSERPOLICY, to take out.
    code = product_code(tree_version(tree))
    assert msiexec(tree, "/x", code, "/qn", "UPGRADINGPRODUCTCODE=" + code) == 0, "removal for an upgrade failed"
    assert os.listdir(installed(tree)) == ["QEXPolicy.rec"], os.listdir(installed(tree))
    assert browser_policies(tree)["firefox"] == {"1": "seal.example.cn", "2": "127.0.0.1"}, "removed for an upgrade"
    assert msiexec(tree, "/i", msi, "/qn", "SERVICEURL=" + SERVICE, "NOAUTOSTART=1", "NOBROWSERPOLICY=1") == 0
    assert_no_policies(tree)
    assert not os.path.exists(installed(tree, "QEXPolicy.rec")), "record left after its values went"

    rc = msiexec(tree, "/x", code, "/qn")
    assert rc == 0, "msiexec /x exit %d" % rc
    assert not os.path.exists(installed(tree)), "install folder left behind"
    after = open(system_config(tree), "rb").read().decode("ascii")
    assert "KEEP=1" in after and "URL=" not in after, after


if __name__ == "__main__":
    sys.exit(harness.main([install_repair_upgrade_uninstall, machine_config_kept_without_autostart]))
