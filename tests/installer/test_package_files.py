#!/usr/bin/env python3
"""The win32 tree's packages as files, without Wine: the MSI's tables and
properties (msitools' msiinfo and msiextract), one product version in every
shipped file, and the Authenticode signatures (osslsigncode), including
that a file changed after signing no longer verifies.

    test_package_files.py --tree <win32 tree> --version 1.0.0.12 --sign OFF|TEST|RELEASE [case...]
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "installer", "msi"))

import build as msi_build  # noqa: E402

SKIP = 77
# Deployed machines find the installed client by this code: a package with
# another one would install beside it instead of upgrading it.
UPGRADE_CODE = "{BD1B831D-011B-4F73-874B-EC05C06F5199}"
CLSID_CONTROL = "{60F0B6B1-1AD2-482C-909E-113D0D771BE3}"
CLSID_PAGE = "{C0ACF778-CBBD-4601-86BD-D93737E7B03E}"
SHIPPED = ("QEXTivara.exe", "Glyphon.ocx", "QEXTivara-setup.exe", "QEXTivara-devkit-setup.exe", "QEXTivara.msi")


class Skip(Exception):
    pass


class Ctx:
    def __init__(self, opts):
        self.tree = opts.tree
        self.bin = os.path.join(opts.tree, "bin")
        self.version = opts.version
        self.sign = opts.sign.upper()
        self.ca = os.path.join(opts.tree, "signing", "test-ca.crt")
        self.msi = os.path.join(self.bin, "QEXTivara.msi")
        self.work = tempfile.mkdtemp(prefix="qex-package-")

    def file(self, name):
        return os.path.join(self.bin, name)


def table(msi, name):
    """The rows of one table as lists of columns (msiinfo export, UTF-8)."""
    out = subprocess.run(["msiinfo", "export", msi, name], check=True, stdout=subprocess.PIPE).stdout
    lines = out.decode("utf-8").split("\r\n")
    return [line.split("\t") for line in lines[3:] if line]


def properties(msi):
    return {row[0]: row[1] for row in table(msi, "Property")}


def fixed_file_info(path):
    """(file version, product version) of a PE file's version resource."""
    data = open(path, "rb").read()
    at = data.find(struct.pack("<I", 0xFEEF04BD))
    assert at >= 0, "%s has no version resource" % path
    _, _, fms, fls, pms, pls = struct.unpack_from("<6I", data, at)
    fmt = lambda ms, ls: "%d.%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    return fmt(fms, fls), fmt(pms, pls)


def versions_agree(ctx):
    """The client, the control and both setup programs carry the project's
    version; the MSI carries it as QEXPRODUCTVERSION and, in the three
    fields Windows Installer compares, as its ProductVersion."""
    for name in SHIPPED[:4]:
        assert fixed_file_info(ctx.file(name)) == (ctx.version, ctx.version), \
            (name, fixed_file_info(ctx.file(name)), ctx.version)
    props = properties(ctx.msi)
    assert props["QEXPRODUCTVERSION"] == ctx.version, props
    assert props["ProductVersion"] == msi_build.msi_version(ctx.version), props


def msi_version_keeps_the_order():
    """Every later product version is a later package version in the three
    fields Windows Installer compares (else a newer package would not
    replace an older one), and a version that cannot be mapped is refused."""
    ordered = ["1.0.0.12", "1.0.0.13", "1.0.0.999", "1.0.1.0", "1.0.64.999", "1.1.0.0", "2.0.0.0"]
    keys = [tuple(int(p) for p in msi_build.msi_version(v).split(".")) for v in ordered]
    assert all(a < b for a, b in zip(keys, keys[1:])), list(zip(ordered, keys))
    assert all(k[2] <= 65535 for k in keys), keys
    assert msi_build.msi_version("1.0.0.12") == "1.0.12"
    for bad in ("1.0.65.0", "1.0.0.1000", "256.0.0.0", "1.0.12"):
        try:
            msi_build.msi_version(bad)
        except ValueError:
            continue
        raise AssertionError("%s accepted" % bad)
    wxs = open(os.path.join(SOURCE, "installer", "QEXTivara.wxs"), encoding="utf-8").read()
    codes = {msi_build.product_code(v, wxs) for v in ordered}
    assert len(codes) == len(ordered), "two versions share a product code"
    assert msi_build.product_code("1.0.0.12", wxs) == msi_build.product_code("1.0.0.12", wxs)


def msi_tables(ctx):
    """What msiinfo lists: the upgrade rules, the properties an administrator
    passes and where each lands, the control's registration, the Run entry,
    the files, and the installed files being the tree's (signed) ones."""
    msi = ctx.msi
    tables = set(subprocess.run(["msiinfo", "tables", msi], check=True, stdout=subprocess.PIPE)
                 .stdout.decode().split())
    for t in ("File", "Component", "Registry", "IniFile", "Upgrade", "CustomAction", "AppSearch", "RegLocator",
              "RemoveFile", "LaunchCondition", "Shortcut", "InstallExecuteSequence"):
        assert t in tables, "no %s table: %s" % (t, sorted(tables))

    props = properties(msi)
    assert props["UpgradeCode"] == UPGRADE_CODE, props["UpgradeCode"]
    assert props["ALLUSERS"] == "1", "not a per-machine package"
    assert props["ProductName"] == "QEX全浏览器电子签章客户端", props["ProductName"]
    secure = props["SecureCustomProperties"].split(";")
    for p in ("SERVICEURL", "WEBSITE", "HELP", "ORIGINS", "NOAUTOSTART", "NOBROWSERPOLICY"):
        assert p in secure, (p, secure)

    # A newer package removes this one (before installing anything);
    # this one refuses to replace a newer one.
    upgrade = {row[5] if len(row) > 5 else None: row for row in table(msi, "Upgrade")}
    mine = msi_build.msi_version(ctx.version)
    older = [r for r in table(msi, "Upgrade") if r[-1] == "WIX_UPGRADE_DETECTED"]
    newer = [r for r in table(msi, "Upgrade") if r[-1] == "WIX_DOWNGRADE_DETECTED"]
    assert older and older[0][0] == UPGRADE_CODE and older[0][1] == "" and older[0][2] == mine, upgrade
    assert newer and newer[0][1] == mine and newer[0][2] == "", upgrade
    conditions = {row[0] for row in table(msi, "LaunchCondition")}
    assert "NOT WIX_DOWNGRADE_DETECTED" in conditions and "Privileged" in conditions, conditions
    seq = {row[0]: int(row[2]) for row in table(msi, "InstallExecuteSequence")}
    assert seq["InstallValidate"] < seq["RemoveExistingProducts"] < seq["InstallInitialize"], seq
    assert seq["AppSearch"] < seq["KeepServiceUrl"] < seq["CostFinalize"], seq
    assert seq["InstallDir64"] < seq["CostFinalize"] and "WriteIniValues" in seq and "RemoveIniValues" in seq, seq
    # The vendor check sees the final install folder; the log is written
    # into it once the files are there, by a deferred action in the
    # system's context (type bits 0x400 and 0x800).
    assert seq["CostFinalize"] < seq["QexCheckVendor"] < seq["InstallValidate"], seq
    assert seq["InstallFiles"] < seq["QexWriteInstallLog"] < seq["InstallFinalize"], seq
    actions = {row[0]: int(row[1]) for row in table(msi, "CustomAction")}
    assert actions["QexWriteInstallLog"] & 0xC00 == 0xC00 and actions["QexCheckVendor"] & 0x400 == 0, actions
    # The browser policy program runs as the system on its installed file
    # (type 18) once wsconfig.ini is written; a failure to apply fails the
    # installation, one to remove on uninstall does not. Its rollback action
    # comes first, so that it is in the script before what it undoes. The
    # older version is gone before the new one applies its list.
    for name in ("QexPolicyApply", "QexPolicyOff", "QexPolicyRemove", "QexPolicyUndo"):
        assert actions[name] & 0x3F == 18 and actions[name] & 0xC00 == 0xC00, (name, actions)
    assert actions["QexPolicyApply"] & 0x140 == 0 and actions["QexPolicyOff"] & 0x140 == 0, actions
    assert actions["QexPolicyRemove"] & 0x140 == 0x40 and actions["QexPolicyUndo"] & 0x140 == 0x140, actions
    assert seq["WriteIniValues"] < seq["QexPolicyUndo"] < seq["QexPolicyApply"] < seq["InstallFinalize"], seq
    assert seq["WriteIniValues"] < seq["QexPolicyOff"] < seq["InstallFinalize"], seq
    assert seq["RemoveExistingProducts"] < seq["InstallInitialize"] < seq["QexPolicyRemove"] < seq["RemoveFiles"], seq

    ini = {(r[2], r[3], r[4]): (r[5], r[7]) for r in table(msi, "IniFile")}
    assert all(r[1] == "wsconfig.ini" and r[6] == "0" for r in table(msi, "IniFile"))
    assert ini == {("SystemFolder", "WS", "URL"): ("[SERVICEURL]", "CfgService"),
                   ("INSTALLDIR", "WEBSITE", "URL"): ("[WEBSITE]", "CfgWebsite"),
                   ("INSTALLDIR", "HELP", "URL"): ("[HELP]", "CfgHelp"),
                   ("INSTALLDIR", "BRIDGE", "ORIGINS"): ("[ORIGINS]", "CfgOrigins")}, ini
    conds = {row[0]: row[4] for row in table(msi, "Component")}
    assert conds["CfgService"] == "SERVICEURL" and conds["CfgOrigins"] == "ORIGINS", conds
    assert conds["Autostart"] == "NOT NOAUTOSTART" and conds["Client"] == "", conds

    reg = table(msi, "Registry")
    run = [r for r in reg if r[2] == "Software\\Microsoft\\Windows\\CurrentVersion\\Run"]
    assert len(run) == 1 and run[0][1] == "2" and run[0][3] == "QEXTivara", run
    assert run[0][4] == '"[INSTALLDIR]QEXTivara.exe"', run
    for clsid in (CLSID_CONTROL, CLSID_PAGE):
        server = [r for r in reg if r[1] == "0" and r[2] == "CLSID\\%s\\InprocServer32" % clsid]
        assert {(r[3], r[4]) for r in server} == {("", "[#GlyphonOcx]"), ("ThreadingModel", "Apartment")}, server
    progid = [r for r in reg if r[2] == "GLYPHON.GlyphonCtrl.1\\CLSID"]
    assert progid and progid[0][4] == CLSID_CONTROL, progid

    files = {row[2]: row for row in table(msi, "File")}
    assert set(files) == {"QEXTivara.exe", "Glyphon.ocx", "QEXPolicy.exe"}, files
    out = os.path.join(ctx.work, "extract")
    subprocess.run(["msiextract", "-C", out, msi], check=True, stdout=subprocess.DEVNULL)
    for name in files:
        found = [os.path.join(d, name) for d, _, names in os.walk(out) if name in names]
        assert len(found) == 1, (name, found)
        with open(found[0], "rb") as a, open(ctx.file(name), "rb") as b:
            assert a.read() == b.read(), "%s in the package differs from the tree's" % name


def verify(ctx, path):
    proc = subprocess.run(["osslsigncode", "verify", "-CAfile", ctx.ca, "-in", path],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return proc.returncode == 0, proc.stdout.decode("utf-8", "replace")


def flip_code_byte(path):
    """Changes one byte in the first section of a PE file (its code)."""
    data = bytearray(open(path, "rb").read())
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    opt_size = struct.unpack_from("<H", data, pe + 20)[0]
    section = pe + 24 + opt_size
    raw_size, raw_at = struct.unpack_from("<II", data, section + 16)
    assert raw_size > 256
    data[raw_at + 200] ^= 0x01
    open(path, "wb").write(bytes(data))


def signatures(ctx):
    """Each shipped file verifies against the build's test CA, as do the
    client, the control and QEXPolicy.exe inside the MSI; the check is real:
    a changed code byte, a changed MSI property, a removed signature and a
    file signed with another certificate all fail."""
    if ctx.sign == "OFF":
        raise Skip("unsigned build (QEX_SIGN=OFF)")
    if ctx.sign != "TEST":
        raise Skip("signed with the vendor's certificate; verify with its CA")
    assert os.path.isfile(ctx.ca), "QEX_SIGN=TEST but no %s" % ctx.ca
    for name in SHIPPED:
        ok, out = verify(ctx, ctx.file(name))
        assert ok, "%s does not verify:\n%s" % (name, out)
    out_dir = os.path.join(ctx.work, "extract-signed")
    subprocess.run(["msiextract", "-C", out_dir, ctx.msi], check=True, stdout=subprocess.DEVNULL)
    packed = [os.path.join(d, n) for d, _, names in os.walk(out_dir) for n in names]
    assert len(packed) == 3, packed
    for path in packed:
        ok, out = verify(ctx, path)
        assert ok, "%s packed unsigned:\n%s" % (os.path.basename(path), out)

    for name in ("QEXTivara.exe", "Glyphon.ocx", "QEXTivara-setup.exe"):
        copy = os.path.join(ctx.work, "changed-" + name)
        shutil.copyfile(ctx.file(name), copy)
        flip_code_byte(copy)
        ok, out = verify(ctx, copy)
        assert not ok, "%s verifies after a code byte changed:\n%s" % (name, out)
    copy = os.path.join(ctx.work, "changed.msi")
    shutil.copyfile(ctx.msi, copy)
    subprocess.run(["msibuild", copy, "-q",
                    "UPDATE `Property` SET `Value` = '0' WHERE `Property` = 'ARPNOMODIFY'"], check=True)
    ok, out = verify(ctx, copy)
    assert not ok, "the MSI verifies after a property changed:\n" + out

    bare = os.path.join(ctx.work, "unsigned.exe")
    subprocess.run(["osslsigncode", "remove-signature", "-in", ctx.file("QEXTivara.exe"), "-out", bare],
                   check=True, stdout=subprocess.DEVNULL)
    assert not verify(ctx, bare)[0], "an unsigned client verifies"
    other = os.path.join(ctx.work, "other-cert")
    subprocess.run(["bash", os.path.join(SOURCE, "cmake", "make-test-cert.sh"), other], check=True)
    stranger = os.path.join(ctx.work, "stranger.exe")
    shutil.copyfile(bare, stranger)
    subprocess.run(["bash", os.path.join(SOURCE, "cmake", "sign.sh"), "--cert",
                    os.path.join(other, "test-signer.pem"), "--key", os.path.join(other, "test-signer.key"),
                    stranger], check=True)
    ok, out = verify(ctx, stranger)
    assert not ok, "a file signed by another CA verifies against ours:\n" + out


CASES = [versions_agree, msi_version_keeps_the_order, msi_tables, signatures]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--tree", required=True)
    ap.add_argument("--version", required=True)
    ap.add_argument("--sign", default="OFF")
    ap.add_argument("cases", nargs="*")
    opts = ap.parse_args()
    ctx = Ctx(opts)
    for name in SHIPPED:
        if not os.path.isfile(ctx.file(name)):
            print("SKIP all: %s not built" % name)
            return SKIP
    failed = []
    try:
        for case in CASES:
            if opts.cases and case.__name__ not in opts.cases:
                continue
            try:
                case(ctx) if case.__code__.co_argcount else case()
                print("PASS %s" % case.__name__, flush=True)
            except Skip as e:
                print("SKIP %s: %s" % (case.__name__, e), flush=True)
            except Exception:
                failed.append(case.__name__)
                print("FAIL %s" % case.__name__, flush=True)
                traceback.print_exc()
    finally:
        shutil.rmtree(ctx.work, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
