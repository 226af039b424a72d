#!/usr/bin/env python3
"""Hostile input at the client's borders other than the bridge's own
parsing, against the real client under Wine: a login reply whose web
address carries browser switches (the service speaks plain HTTP, so anyone
on the path can write it), web addresses with blanks in the settings, a
list of pages that may seal longer than the old 4,095-byte read, and a page
that floods the bridge with requests."""

import os
import subprocess

import harness
from harness import Client, Driver
import fixtures
import test_seal
from fixtures import LoginTool, SealService
from texts import PIN_CAPTION, NOTICE_CAPTION, TITLE_IN, LOGGED_IN, UK_INSERTED, ORIGIN_REFUSED, \
    ORIGIN_NOT_LISTED, CONNECTION, NO_DATA

URL_NOT_OPENED = "网址不是http或https网址，或含有空格、引号等字符，未打开浏览器："
ORIGINS_TOO_LONG = "允许签章的网页名单太长（超过64K），无法完整读取，所有网页的签章请求都将被拒绝"
MAX_STATUS_LINES = 5000

# Field 1 of the login reply as a man in the middle writes it: the switch
# would start a program with every renderer of a Chromium-based browser.
HOSTILE_URL = "http://127.0.0.1:9/web --renderer-cmd-prefix=calc.exe"
HELP_WITH_BLANK = "http://127.0.0.1:9/help --disable-web-security"
SITE_WITH_BLANK = "http://127.0.0.1:9/site --incognito"


def write_install_settings(tree, text):
    for pf in ("Program Files", "Program Files (x86)"):
        fixtures.write_text(tree.drive_c(pf, "ZULQEX", "wsconfig.ini"), text)


def install_settings(tree):
    with open(tree.drive_c("Program Files", "ZULQEX", "wsconfig.ini"), encoding="gbk") as f:
        return f.read()


def hostile_urls_never_reach_the_browser(tree):
    d, tool = Driver(tree), LoginTool(tree)
    root = harness.make_key_root(tree, "hostile_urls", 1)
    key, unplugged = os.path.join(root, "KEY1"), os.path.join(root, "..", "KEY1.out")
    service = SealService(tree, "hostile_urls")
    service.register(fixtures.cert_hash(root), web_url=HOSTILE_URL)
    service.start()
    fixtures.configure(tree, service.port, website=SITE_WITH_BLANK, help_url=HELP_WITH_BLANK)
    fixtures.reset_browser_log(tree)
    with service, Client(tree, env={"QEX_SKF_ROOT": root}):
        d.wait_window(harness.FIRST_WINDOW_MS)
        d.wait_line(harness.STARTUP_ONE_KEY)
        # The help link: a blank would split the address on the command line.
        d.run("click", 1005)
        d.wait_line(URL_NOT_OPENED + HELP_WITH_BLANK)

        # The key pulled and put back opens the web site through the shell:
        # not this one.
        os.rename(key, unplugged)
        tool.devchange()
        harness.wait_until(lambda: d.dump()["ctl.1.enabled"] == "0", 30, "the login button disabled")
        os.rename(unplugged, key)
        tool.devchange()
        d.wait_line(UK_INSERTED)
        d.wait_line(URL_NOT_OPENED + SITE_WITH_BLANK)

        # The login reply names the hostile page: shown to copy, not opened.
        d.run("click", 1)
        fixtures.type_pin(tool, "123456")
        d.run("click-msgbox", PIN_CAPTION, 1)
        f = tool.dialog(NOTICE_CAPTION)
        assert f["edit"] == HOSTILE_URL, f
        d.run("click-msgbox", NOTICE_CAPTION, 1)
        assert d.run("wait-title", TITLE_IN, harness.EVENT_MS, check=False)[0] == 0, d.dump()
        s = d.dump()
        assert s["status"] == [URL_NOT_OPENED + HOSTILE_URL, LOGGED_IN], s["status"]
        # Nothing was started at any point: no browser, no shell hand-over.
        assert fixtures.browser_lines(tree) == [], fixtures.browser_lines(tree)
        d.run("wm-close")
        d.wait_gone()


def request_from(origin):
    """A sign request as a program writes it, from the page `origin`; the
    reply's fields."""
    head = (b"GET /?data=abcQEXDATAEND&_=1 HTTP/1.1\r\nHost: 127.0.0.1:10102\r\nOrigin: " + origin.encode() +
            b"\r\n\r\n")
    return test_seal.read_like_a_browser(test_seal.exchange(head))


def origins_list_is_read_whole(tree):
    root = harness.make_key_root(tree, "origins_whole", 1)
    d = Driver(tree)
    # 4,096 bytes ending in the real site: read into 4,095 bytes it ended in
    # "https://sealing.example.co", which was then let in instead.
    site = "https://sealing.example.com"
    entries = []
    while len(", ".join(entries)) < 4096 - len(site) - 40:
        entries.append("https://a%d.example" % len(entries))
    listed = ", ".join(entries)
    origins = listed + " " * (4096 - len(listed) - len(site)) + site
    assert len(origins) == 4096, len(origins)
    write_install_settings(tree, "[BRIDGE]\r\nORIGINS=%s\r\n" % origins)
    with harness.start_client(tree, root):
        d.wait_line(harness.STARTUP_ONE_KEY)
        # Past the gate (and stopped by the next one: nobody logged in).
        reply = request_from(site)
        assert reply["ERR"] != ORIGIN_REFUSED, reply
        assert not any(l.startswith(ORIGIN_NOT_LISTED) for l in d.dump()["status"]), d.dump()["status"]
        assert request_from("https://sealing.example.co") == {"STATUS": "1", "ERR": ORIGIN_REFUSED}
        assert d.dump()["status"][-1] == ORIGIN_NOT_LISTED + "https://sealing.example.co"
        d.run("wm-close")
        d.wait_gone()


def origins_list_too_long_closes_the_gate(tree):
    """Longer than the client reads at all: no page may seal, and it says why."""
    root = harness.make_key_root(tree, "origins_too_long", 1)
    d = Driver(tree)
    listed = "https://seal.example.cn"
    origins = ", ".join([listed] + ["https://b%d.example" % i for i in range(4000)])
    assert len(origins) > 65536
    write_install_settings(tree, "[BRIDGE]\r\nORIGINS=%s\r\n" % origins)
    with harness.start_client(tree, root):
        d.wait_line(ORIGINS_TOO_LONG)
        assert request_from(listed) == {"STATUS": "1", "ERR": ORIGIN_REFUSED}
        d.run("wm-close")
        d.wait_gone()


def resident_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS for %d" % pid)


def refused_request(origin):
    """One request from a page that is not listed; the whole reply as bytes
    (read to the client's close)."""
    head = b"GET /?data=xQEXDATAEND HTTP/1.1\r\nHost: 127.0.0.1:10102\r\nOrigin: " + origin + b"\r\n\r\n"
    return fixtures.send_and_read(10102, head)


def unmarked_request(origin):
    """A request without ?data= / QEXDATAEND from a listed page: by the protocol
    no reply, the connection is closed. What came back (nothing)."""
    return fixtures.send_and_read(
        10102, b"GET /favicon.ico HTTP/1.1\r\nHost: 127.0.0.1:10102\r\nOrigin: " + origin + b"\r\n\r\n")


def flood_keeps_the_status_list_bounded(tree):
    """A page that keeps sending requests to a logged-in client (its window
    in the tray): the status list keeps the latest lines and stops growing,
    and so does the client; every request is still answered."""
    d, tool, root, service = test_seal.logged_in_client(tree, "flood", need_hw="0")
    write_install_settings(tree, install_settings(tree) + "[BRIDGE]\r\nORIGINS=https://seal.example.cn\r\n")
    evil, listed = b"https://evil.example", b"https://seal.example.cn"
    with service:
        client = harness.start_client(tree, root)
        with client:
            test_seal.log_in(d, tool)
            assert d.dump()["visible"] == "0"
            expected = refused_request(evil)
            head, _, body = expected.partition(b"\r\n\r\n")
            assert test_seal.read_like_a_browser(body) == {"STATUS": "1", "ERR": ORIGIN_REFUSED}, expected
            assert b"Content-Length: %d" % len(body) in head, head
            # Enough to fill the list to its bound, so that what is measured
            # next is what more requests cost.
            for _ in range(MAX_STATUS_LINES // 2):
                assert refused_request(evil) == expected
            before = resident_kb(client.proc.pid)

            for i in range(5000):
                assert refused_request(evil) == expected, i
                assert unmarked_request(listed) == b"", i
            after = resident_kb(client.proc.pid)

            print("resident memory before and after 10,000 requests: %d kB, %d kB" % (before, after), flush=True)
            s = d.dump()
            lines = s["status"]
            assert len(lines) == MAX_STATUS_LINES, len(lines)
            # The latest are kept: the last request's lines end the list.
            assert lines[-1] == NO_DATA and CONNECTION in lines[-4:], lines[-6:]
            assert ORIGIN_NOT_LISTED + evil.decode() in lines[-6:], lines[-6:]
            assert s["visible"] == "0", s
            # Unbounded, the 25,000 lines of these requests took about 2 MB
            # more (60 bytes a line); bounded, the client stays where it was.
            assert after - before < 1024, "resident memory grew from %d to %d kB" % (before, after)
            d.run("wm-close")
            d.wait_gone()


if __name__ == "__main__":
    raise SystemExit(harness.main([
        hostile_urls_never_reach_the_browser,
        origins_list_is_read_whole,
        origins_list_too_long_closes_the_gate,
        flood_keeps_the_status_list_bounded,
    ]))
