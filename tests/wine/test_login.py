#!/usr/bin/env python3
"""Logging in with a simulated key against the seal service simulator: the
PIN dialog typed by the driver, the status lines, title, visibility, the
browser started (the prefix's recording "http" handler), the log file on
drive D:, and the key watch driven by plugging and unplugging keys.

Wine sends no device notifications for the simulated keys (they are
folders), so the tests post WM_DEVICECHANGE(DBT_DEVNODES_CHANGED) to the
window themselves, as the system does when a USB device comes or goes."""

import os
import shutil
import subprocess

import harness
from harness import Client, Driver
from fixtures import WEB_URL, WEBSITE_URL, FailingLoginQuery, LoginTool, browser_lines, browser_show_commands, \
    configure, press_ok, restore_http_command, seal_log_path, set_http_command, start_logged_out, type_pin

from texts import PIN_CAPTION, NOTICE_CAPTION, TITLE_IN, TITLE_OUT, LOGGED_IN, PIN_FAILED, BAD_REPLY, \
    SERVER_DOWN, UK_INSERTED, KEEP_ONE_UK, PIN_TOO_SHORT, AUTO_LOGIN_FAILED, SEAL_CAPTION, VISIT_THIS_ADDRESS, \
    no_answer

# ---------------------------------------------------------------------------


def first_login_asks_for_the_pin_once(tree):
    d, tool = Driver(tree), LoginTool(tree)
    root, service = start_logged_out(tree, "login_once")
    with service, Client(tree, env={"QEX_SKF_ROOT": root}):
        d.wait_window(harness.FIRST_WINDOW_MS)
        d.wait_line(harness.STARTUP_ONE_KEY)
        d.run("click", 1)
        f = type_pin(tool, "12345")
        # The prompt is in front, topmost, masked, and has the focus.
        assert f["topmost"] == "1" and f["foreground"] == "1", f
        assert f["focus_in_edit"] == "1" and f["password"] == "1" and f["edit"] == "", f
        d.run("click-msgbox", PIN_CAPTION, 1)
        box = d.wait_msgbox("")
        assert box["text"] == PIN_TOO_SHORT, box
        press_ok(d, "")
        assert tool.dialog(PIN_CAPTION)["edit"] == "12345"
        tool.type(PIN_CAPTION, "6")
        d.run("click-msgbox", PIN_CAPTION, 1)

        assert d.run("wait-title", TITLE_IN, harness.EVENT_MS, check=False)[0] == 0, d.dump()
        s = d.dump()
        assert s["title"] == TITLE_IN and s["visible"] == "0", s
        assert s["status"] == [LOGGED_IN], s["status"]
        assert s["ctl.1002.text"].endswith(WEB_URL), s["ctl.1002.text"]
        harness.wait_until(lambda: WEB_URL in browser_lines(tree), 30, "the web page in the browser")
        assert browser_lines(tree) == [WEB_URL], browser_lines(tree)
        # The browser is started with the show command SW_HIDE (0).
        assert browser_show_commands(tree) == ["show=0"], browser_show_commands(tree)
        with open(seal_log_path(tree), "rb") as f:
            logged = f.read()
        assert logged == ("QEXRET@@@@%s@@@@0\r\n" % WEB_URL).encode(), logged
        assert len(service.seal_log()) == 1, service.seal_log()

        # Pulled and put back: logged out, then the web site opens and the
        # second login needs no PIN (a prompt would keep the title out).
        shutil.move(os.path.join(root, "KEY1"), os.path.join(root, "..", "KEY1.out"))
        tool.devchange()
        assert d.run("wait-title", TITLE_OUT, harness.EVENT_MS, check=False)[0] == 0, d.dump()
        s = d.dump()
        assert s["visible"] == "0" and s["ctl.1.enabled"] == "0", s
        shutil.move(os.path.join(root, "..", "KEY1.out"), os.path.join(root, "KEY1"))
        tool.devchange()
        d.wait_line(UK_INSERTED)
        s = d.dump()
        assert s["visible"] == "1" and s["ctl.1.enabled"] == "1" and s["title"] == TITLE_OUT, s
        harness.wait_until(lambda: any(WEBSITE_URL in l for l in browser_lines(tree)), 30, "the web site")
        # The key watch opens the site through the shell with SW_SHOW (5).
        harness.wait_until(lambda: len(browser_show_commands(tree)) == 2, 30, "the second show command")
        assert browser_show_commands(tree)[1] == "show=5", browser_show_commands(tree)
        d.run("click", 1)
        assert d.run("wait-title", TITLE_IN, harness.EVENT_MS, check=False)[0] == 0, d.dump()
        with open(seal_log_path(tree), "rb") as f:
            assert f.read().count(b"\r\n") == 2
        d.run("wm-close")
        d.wait_gone()


def wrong_pin_is_asked_again_and_cancel_is_silent(tree):
    d, tool = Driver(tree), LoginTool(tree)
    root, service = start_logged_out(tree, "wrong_pin")
    os.remove(seal_log_path(tree))  # no log file: nothing is written
    with service, Client(tree, env={"QEX_SKF_ROOT": root}):
        d.wait_window(harness.FIRST_WINDOW_MS)
        d.wait_line(harness.STARTUP_ONE_KEY)
        d.run("click", 1)
        type_pin(tool, "000000")
        d.run("click-msgbox", PIN_CAPTION, 1)
        box = d.wait_msgbox("")
        assert box["text"] == PIN_FAILED, box
        press_ok(d, "")
        d.run("click", 1)
        type_pin(tool, "")  # asked again
        d.run("click-msgbox", PIN_CAPTION, 2)  # cancel
        harness.wait_until(lambda: tool.run("dialog", PIN_CAPTION, 0)[0] != 0, 30, "the PIN dialog to close")
        s = d.dump()
        assert s["status"] == [], s["status"]  # emptied by the command, nothing added
        assert s["title"] == harness.START_TITLE, s
        d.run("click", 1)
        type_pin(tool, "123456")  # still asked: nothing was cached
        d.run("click-msgbox", PIN_CAPTION, 1)
        assert d.run("wait-title", TITLE_IN, harness.EVENT_MS, check=False)[0] == 0, d.dump()
        assert not os.path.exists(seal_log_path(tree))
        d.run("wm-close")
        d.wait_gone()


def unregistered_key_and_unreachable_service(tree):
    d, tool = Driver(tree), LoginTool(tree)
    root, service = start_logged_out(tree, "unregistered", register=False)
    with service, Client(tree, env={"QEX_SKF_ROOT": root}):
        d.wait_window(harness.FIRST_WINDOW_MS)
        d.wait_line(harness.STARTUP_ONE_KEY)
        d.run("click", 1)
        type_pin(tool, "123456")
        d.run("click-msgbox", PIN_CAPTION, 1)
        d.wait_line(BAD_REPLY)
        s = d.dump()
        assert s["status"] == ["QEXERROR@@@@UNKNOWN_KEY", BAD_REPLY], s["status"]
        assert s["title"] == harness.START_TITLE and s["visible"] == "1", s
        assert service.seal_log() == [], service.seal_log()

        service.stop()
        d.run("click", 1)  # the PIN is cached now: no prompt
        d.wait_line(SERVER_DOWN)
        assert d.dump()["status"] == [SERVER_DOWN]
        d.run("wm-close")
        d.wait_gone()


def key_watch_follows_plugging(tree):
    d, tool = Driver(tree), LoginTool(tree)
    root, service = start_logged_out(tree, "key_watch", keys=0)
    script = os.path.join(tree.source_dir, "scripts", "provision-key.sh")

    def plug(name):
        subprocess.run(["bash", script, "--root", root, "--name", name], check=True, stdout=subprocess.DEVNULL)

    with service, Client(tree, env={"QEX_SKF_ROOT": root}):
        d.wait_window(harness.FIRST_WINDOW_MS)
        d.wait_line(harness.STARTUP_NO_KEY)
        plug("KEY1")
        tool.devchange()
        d.wait_line(UK_INSERTED)
        s = d.dump()
        assert s["title"] == TITLE_OUT and s["visible"] == "1" and s["ctl.1.enabled"] == "1", s
        harness.wait_until(lambda: any(WEBSITE_URL in l for l in browser_lines(tree)), 30, "the web site")

        plug("KEY2")
        tool.devchange()
        d.wait_line(KEEP_ONE_UK)
        s = d.dump()
        assert s["ctl.1.enabled"] == "0" and s["title"] == TITLE_OUT and s["visible"] == "1", s
        lines = len(s["status"])

        shutil.rmtree(os.path.join(root, "KEY2"))
        tool.devchange()
        harness.wait_until(lambda: d.dump()["ctl.1.enabled"] == "1", 30, "the login button enabled")
        s = d.dump()
        assert len(s["status"]) == lines and s["title"] == TITLE_OUT, s
        assert sum(WEBSITE_URL in l for l in browser_lines(tree)) == 1, browser_lines(tree)

        shutil.rmtree(os.path.join(root, "KEY1"))
        tool.devchange()
        harness.wait_until(lambda: d.dump()["ctl.1.enabled"] == "0", 30, "the login button disabled")
        assert len(d.dump()["status"]) == lines
        d.run("wm-close")
        d.wait_gone()


def service_down_at_the_login_query_still_logs_in(tree):
    d, tool = Driver(tree), LoginTool(tree)
    root, service = start_logged_out(tree, "query_down")
    relay = FailingLoginQuery(service.port)
    configure(tree, relay.port)
    try:
        with service, Client(tree, env={"QEX_SKF_ROOT": root}):
            d.wait_window(harness.FIRST_WINDOW_MS)
            d.wait_line(harness.STARTUP_ONE_KEY)
            d.run("click", 1)
            type_pin(tool, "123456")
            d.run("click-msgbox", PIN_CAPTION, 1)
            box = d.wait_msgbox(SEAL_CAPTION)
            assert box["text"] == AUTO_LOGIN_FAILED, box
            d.run("click-msgbox", SEAL_CAPTION, 1)
            assert d.run("wait-title", TITLE_IN, harness.EVENT_MS, check=False)[0] == 0, d.dump()
            s = d.dump()
            assert s["status"] == [AUTO_LOGIN_FAILED, LOGGED_IN], s["status"]
            assert s["visible"] == "0", s
            assert relay.refused >= 1
            # The configured web site instead of the page; the empty reply is logged.
            harness.wait_until(lambda: browser_lines(tree), 30, "the web site")
            assert browser_lines(tree) == [WEBSITE_URL], browser_lines(tree)
            with open(seal_log_path(tree), "rb") as f:
                assert f.read() == b"\r\n"
            d.run("wm-close")
            d.wait_gone()
    finally:
        relay.close()


NO_ANSWER_60 = no_answer(60)


def hung_service_at_the_login_query_gives_up_in_time(tree):
    """A service that takes the login query and never answers: the call
    gives up after its bound with a status line, the automatic login
    counts as failed, and the client is logged in and answers again (it
    used to wait for ever, "not responding", not even able to exit)."""
    d, tool = Driver(tree), LoginTool(tree)
    root, service = start_logged_out(tree, "query_hung")
    relay = FailingLoginQuery(service.port, hang=True)
    configure(tree, relay.port)
    try:
        with service, Client(tree, env={"QEX_SKF_ROOT": root}):
            d.wait_window(harness.FIRST_WINDOW_MS)
            d.wait_line(harness.STARTUP_ONE_KEY)
            d.run("click", 1)
            type_pin(tool, "123456")
            d.run("click-msgbox", PIN_CAPTION, 1)
            harness.wait_until(lambda: relay.refused >= 1, 60, "the login query to reach the hung service")
            box = d.wait_msgbox(SEAL_CAPTION, 180000)
            assert box["text"] == AUTO_LOGIN_FAILED, box
            d.run("click-msgbox", SEAL_CAPTION, 1)
            assert d.run("wait-title", TITLE_IN, harness.EVENT_MS, check=False)[0] == 0, d.dump()
            s = d.dump()
            assert s["status"] == [NO_ANSWER_60, AUTO_LOGIN_FAILED, LOGGED_IN], s["status"]
            d.run("wm-close")
            assert d.wait_gone(), "the client did not exit after the hung call"
    finally:
        relay.close()


def missing_browser_brings_the_url_notice(tree):
    d, tool = Driver(tree), LoginTool(tree)
    root, service = start_logged_out(tree, "no_browser")
    set_http_command(tree, '"C:\\nowhere\\browser.exe" -url "%1"')
    try:
        with service, Client(tree, env={"QEX_SKF_ROOT": root}):
            d.wait_window(harness.FIRST_WINDOW_MS)
            d.wait_line(harness.STARTUP_ONE_KEY)
            d.run("click", 1)
            type_pin(tool, "123456")
            d.run("click-msgbox", PIN_CAPTION, 1)
            f = tool.dialog(NOTICE_CAPTION)
            assert f["edit"] == WEB_URL and f["readonly"] == "1", f
            d.run("click-msgbox", NOTICE_CAPTION, 1)
            assert d.run("wait-title", TITLE_IN, harness.EVENT_MS, check=False)[0] == 0, d.dump()
            s = d.dump()
            assert s["ctl.1002.text"] == VISIT_THIS_ADDRESS + WEB_URL, s
            assert browser_lines(tree) == []
            d.run("wm-close")
            d.wait_gone()
    finally:
        restore_http_command(tree)


def help_link_opens_the_help_page(tree):
    """The link shows when a help URL is configured; a click starts the browser with it."""
    d = Driver(tree)
    root, service = start_logged_out(tree, "help_link")
    help_url = "http://127.0.0.1:9/help/index.html"
    configure(tree, service.port, help_url=help_url)
    with service, Client(tree, env={"QEX_SKF_ROOT": root}):
        d.wait_window(harness.FIRST_WINDOW_MS)
        d.wait_line(harness.STARTUP_ONE_KEY)
        s = d.dump()
        assert s["ctl.1005.visible"] == "1", s
        d.run("click", 1005)
        harness.wait_until(lambda: browser_lines(tree), 30, "the help page")
        assert browser_lines(tree) == [help_url], browser_lines(tree)
        d.run("wm-close")
        d.wait_gone()


def without_registration_internet_explorer_is_started(tree):
    """The prefix's iexplore.exe (both Program Files) is the recorder."""
    d, tool = Driver(tree), LoginTool(tree)
    root, service = start_logged_out(tree, "ie_fallback")
    set_http_command(tree, None)
    try:
        with service, Client(tree, env={"QEX_SKF_ROOT": root}):
            d.wait_window(harness.FIRST_WINDOW_MS)
            d.wait_line(harness.STARTUP_ONE_KEY)
            d.run("click", 1)
            type_pin(tool, "123456")
            d.run("click-msgbox", PIN_CAPTION, 1)
            assert d.run("wait-title", TITLE_IN, harness.EVENT_MS, check=False)[0] == 0, d.dump()
            harness.wait_until(lambda: browser_lines(tree), 30, "Internet Explorer's start")
            assert browser_lines(tree) == [WEB_URL], browser_lines(tree)
            d.run("wm-close")
            d.wait_gone()
    finally:
        restore_http_command(tree)


if __name__ == "__main__":
    raise SystemExit(harness.main([
        first_login_asks_for_the_pin_once,
        wrong_pin_is_asked_again_and_cancel_is_silent,
        unregistered_key_and_unreachable_service,
        service_down_at_the_login_query_still_logs_in,
        hung_service_at_the_login_query_gives_up_in_time,
        key_watch_follows_plugging,
        missing_browser_brings_the_url_notice,
        help_link_opens_the_help_page,
        without_registration_internet_explorer_is_started,
    ]))
