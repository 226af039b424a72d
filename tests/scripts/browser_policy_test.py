#!/usr/bin/env python3
"""The converter the local network tests use (tests/wine/browsers.py) from
the browsers' policies in the Windows registry, as `reg export` writes
them, to Chromium's policy JSON and Firefox's policies.json: numbered
values are lists in number order, other values and subkeys are objects."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "wine"))
import browsers  # noqa: E402

EXPORT = r'''Windows Registry Editor Version 5.00

[HKEY_LOCAL_MACHINE\SOFTWARE\Policies\Google\Chrome]
"BrowserSignin"=dword:00000000
"DownloadDirectory"="C:\\Users\\a \"b\""
"Blob"=hex:01,02,\
  03,04

[HKEY_LOCAL_MACHINE\SOFTWARE\Policies\Google\Chrome\LocalNetworkAccessAllowedForUrls]
"2"="https://b.example"
"10"="https://j.example"
"1"="https://a.example"

[HKEY_LOCAL_MACHINE\SOFTWARE\Policies\Google\Chrome\LocalNetworkAccessIpAddressSpaceOverrides]
"1"="127.0.0.1:10102=public"

[HKEY_LOCAL_MACHINE\SOFTWARE\Policies\Mozilla\Firefox]

[HKEY_LOCAL_MACHINE\SOFTWARE\Policies\Mozilla\Firefox\LocalNetworkAccess]
"Enabled"=dword:00000001

[HKEY_LOCAL_MACHINE\SOFTWARE\Policies\Mozilla\Firefox\LocalNetworkAccess\SkipDomains]
"1"="seal.example.cn"
"2"="*.oa.example"
'''


class RegistryPolicies(unittest.TestCase):
    def setUp(self):
        self.keys = browsers.parse_reg_export(EXPORT)

    def test_chromium(self):
        policy = browsers.registry_subtree(self.keys, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Policies\\Google\\Chrome")
        self.assertEqual(policy, {
            "BrowserSignin": 0,
            "DownloadDirectory": 'C:\\Users\\a "b"',
            "LocalNetworkAccessAllowedForUrls": ["https://a.example", "https://b.example", "https://j.example"],
            "LocalNetworkAccessIpAddressSpaceOverrides": ["127.0.0.1:10102=public"],
        })

    def test_firefox_nested_object_with_a_list(self):
        # The key path is matched as Windows does: without regard to case.
        policy = browsers.registry_subtree(self.keys, "HKEY_LOCAL_MACHINE\\Software\\Policies\\Mozilla\\Firefox")
        self.assertEqual(policy, {"LocalNetworkAccess": {"Enabled": 1,
                                                         "SkipDomains": ["seal.example.cn", "*.oa.example"]}})

    def test_a_key_that_is_not_there_is_empty(self):
        self.assertEqual(browsers.registry_subtree(self.keys, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Policies\\Other"), {})


if __name__ == "__main__":
    unittest.main()
