#!/usr/bin/env python3
"""The uninstallers that the setup programs write are signed as well: NSIS
signs them as it builds the setup program (!uninstfinalize), and what a
silent install puts on the machine verifies against the build's test CA.
(The files the build produces are checked in test_package_files.py.)"""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "wine"))

import harness  # noqa: E402
from harness import Skip  # noqa: E402


def verify(ca, path):
    proc = subprocess.run(["osslsigncode", "verify", "-CAfile", ca, "-in", path],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return proc.returncode == 0, proc.stdout.decode("utf-8", "replace")


def installed_uninstallers_verify(tree):
    """Both setup programs install silently; both uninstallers they write
    carry a valid signature."""
    ca = os.path.join(tree.build_dir, "signing", "test-ca.crt")
    if not os.path.isfile(ca):
        raise Skip("not a QEX_SIGN=TEST build")
    for exe in ("QEXTivara-setup.exe", "QEXTivara-devkit-setup.exe"):
        rc, _, _ = harness.run_windows_program(tree, exe, ["/S"])
        assert rc == 0, "%s /S exit %d" % (exe, rc)
    folder = tree.drive_c("Program Files (x86)", "ZULQEX")
    for name in ("uninst.exe", "devkit-uninst.exe"):
        path = os.path.join(folder, name)
        assert os.path.isfile(path), "%s not installed" % name
        ok, out = verify(ca, path)
        assert ok, "%s is not signed:\n%s" % (name, out)


if __name__ == "__main__":
    sys.exit(harness.main([installed_uninstallers_verify]))
