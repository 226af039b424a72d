#!/usr/bin/env python3
"""Builds QEXTivara.msi from installer/QEXTivara.wxs with wixl and completes it
(msi/complete.sh): the build's package, and in the tests packages of other
versions made from the same source.

    build.py --version 1.0.0.12 --bin <tree>/bin --out QEXTivara.msi

Windows Installer compares only the first three fields of a version when it
decides what a package upgrades, and the product's version changes in the
fourth: the package's version is major.minor.(patch * 1000 + tweak), 1.0.0.12
becoming 1.0.12 (the four-part version is its QEXPRODUCTVERSION property).
The product code is derived from the version, so a package rebuilt at the
same version is the same product, and every version another one."""

import argparse
import os
import re
import subprocess
import sys
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
WXS = os.path.join(os.path.dirname(HERE), "QEXTivara.wxs")


def msi_version(version):
    parts = [int(p) for p in version.split(".")]
    if len(parts) != 4:
        raise ValueError("version %s: four numbers expected" % version)
    major, minor, patch, tweak = parts
    if major > 255 or minor > 255 or patch > 64 or tweak > 999:
        raise ValueError("version %s does not fit an MSI version (255.255.64.999 at most)" % version)
    return "%d.%d.%d" % (major, minor, patch * 1000 + tweak)


def upgrade_code(wxs_text):
    return re.search(r'UpgradeCode="([0-9A-Fa-f-]{36})"', wxs_text).group(1)


def product_code(version, wxs_text):
    return str(uuid.uuid5(uuid.UUID(upgrade_code(wxs_text)), "QEXTivara " + version)).upper()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--version", required=True)
    ap.add_argument("--bin", required=True, help="the folder holding QEXTivara.exe and Glyphon.ocx")
    ap.add_argument("--out", required=True)
    opts = ap.parse_args()
    with open(WXS, encoding="utf-8") as f:
        wxs_text = f.read()
    out = os.path.abspath(opts.out)
    tmp = out + ".building"
    if os.path.exists(tmp):
        os.remove(tmp)
    # wixl looks for the files relative to the folder it runs in.
    subprocess.run(["wixl", "-D", "MsiVersion=" + msi_version(opts.version), "-D", "ProductVersion=" + opts.version,
                    "-D", "ProductCode=" + product_code(opts.version, wxs_text), "-o", tmp, WXS],
                   cwd=opts.bin, check=True)
    subprocess.run(["bash", os.path.join(HERE, "complete.sh"), tmp], check=True)
    os.replace(tmp, out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
