#!/usr/bin/env python3
"""The bridge against what it cannot trust, with the real client under
Wine: a seal service that answers the login check with an error text, a
key swapped for another between the seal details and the signing, and a
user who gives up the handwriting. A relay of the tests' own stands between
the client and the seal service simulator and plays the hostile part."""

import os
import re
import socket
import subprocess
import threading

import harness
import fixtures
import test_seal
from fixtures import LoginTool, SealService
from test_seal import ask, exchange, log_in
from harness import Driver
from texts import BAD_REPLY, GIVEN_UP, HW_GIVEN_UP, QR_TEXT, WAIT_HW

KEY_CHANGED = "签章失败，签章过程中USBKEY已更换，请重新签章"
KEY_CHANGED_LINE = "签章失败，签章所用的USBKEY不是查询印章信息时的USBKEY"
OTHER_UNIT = "其他单位"
SEAL_IMAGE = "http://127.0.0.1:9/img/seal.png"  # what SealService.register gives every seal


class HostileRelay:
    """A loopback relay in front of the seal service. It passes every call
    on, and on demand: answers the next login check (queryUkImgByCerBase64)
    with `check_reply` in place of the service's text, and runs
    `before_details` when the seal details (queryUkMsgByCerHashBase64) are
    asked for, before passing the call on."""

    def __init__(self, upstream_port):
        self.upstream_port = upstream_port
        self.check_reply = None
        self.before_details = None
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(8)
        self.port = self.sock.getsockname()[1]
        threading.Thread(target=self._serve, daemon=True).start()

    def _serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            with conn:
                request = fixtures.FailingLoginQuery._read_request(conn)
                if b"queryUkMsgByCerHashBase64" in request and self.before_details:
                    action, self.before_details = self.before_details, None
                    action()
                reply = self._upstream(request)
                if b"queryUkImgByCerBase64" in request and self.check_reply is not None:
                    reply = self._replace_return(reply, self.check_reply.encode())
                    self.check_reply = None
                conn.sendall(reply)

    def _upstream(self, request):
        return fixtures.send_and_read(self.upstream_port, request, timeout=None)

    @staticmethod
    def _replace_return(reply, text):
        head, _, body = reply.partition(b"\r\n\r\n")
        body, n = re.subn(rb"QEXRET:[^<]*", text, body)
        assert n == 1, reply
        head = re.sub(rb"(?im)^(content-length:\s*)\d+", lambda m: m.group(1) + str(len(body)).encode(), head)
        return head + b"\r\n\r\n" + body

    def close(self):
        self.sock.close()


def hostile_service_replies(tree):
    """A2: an error text that a login check answered stays behind as the
    login flag, but a later seal carries the image URL its own login run
    confirmed. A7: the details are asked for one key, and when another is
    plugged in before the signing the seal is refused."""
    d, tool = Driver(tree), LoginTool(tree)
    root = harness.make_key_root(tree, "hostile_service", 2)
    key2_plugged = os.path.join(root, "KEY2", "device.ini")
    key1_plugged = os.path.join(root, "KEY1", "device.ini")
    with open(key2_plugged, "rb") as f:
        device_ini = f.read()
    os.remove(key2_plugged)  # one key plugged in: KEY1
    service = SealService(tree, "hostile_service")
    service.register(fixtures.cert_hash(root), web_url="NOURL", need_hw="0")
    subprocess.run([service.binary, "--db", service.db, "register-seal", "--cert-hash",
                    fixtures.cert_hash(root, "KEY2"), "--unit", OTHER_UNIT, "--name", "other",
                    "--image-url", "http://127.0.0.1:9/img/other.png", "--web-url", "NOURL", "--need-hw", "0"],
                   check=True, stdout=subprocess.DEVNULL)
    service.start()
    relay = HostileRelay(service.port)
    fixtures.configure(tree, relay.port)
    try:
        with service, harness.start_client(tree, root):
            log_in(d, tool)

            # The login check of this request's run answers an error text: it
            # fails, and the text stays behind as the bridge's login flag.
            relay.check_reply = "QEXERROR@@@@hostile text"
            f, _ = ask("?data=aQEXDATAEND&_=1")
            assert f["STATUS"] == "1", f
            lines = d.dump()["status"]
            assert "QEXERROR@@@@hostile text" in lines and BAD_REPLY in lines, lines
            # The next run's check is good: the seal carries its URL.
            f, _ = ask("?data=bQEXDATAEND&_=2")
            assert f["STATUS"] == "0", f
            assert f["IMGURL"] == SEAL_IMAGE, f

            # KEY1's details are fetched; KEY2 takes its place before the signing.
            def swap_keys():
                with open(key2_plugged, "wb") as out:
                    out.write(device_ini)
                os.remove(key1_plugged)
            relay.before_details = swap_keys
            f, _ = ask("?data=cQEXDATAEND&user=%E6%B5%8B%E8%AF%95%E5%8D%95%E4%BD%8DQEXDATAEND&_=3")
            assert relay.before_details is None, "the details were not asked for"
            assert f == {"STATUS": "1", "ERR": KEY_CHANGED}, f
            assert d.dump()["status"][-1] == KEY_CHANGED_LINE
            d.run("wm-close")
            d.wait_gone()
    finally:
        relay.close()


def given_up_handwriting_is_told_once(tree):
    """A5: after the user gives up the capture a request raised, the next
    request is told so, once, and raises no capture; the one after asks for
    the handwriting again."""
    d, tool, root, service = test_seal.logged_in_client(tree, "hw_given_up", need_hw="1")
    with service, harness.start_client(tree, root):
        log_in(d, tool)
        f, _ = ask("?data=abcQEXDATAEND&_=1")
        assert f == {"STATUS": "2", "ERR": WAIT_HW}, f
        box = d.wait_msgbox("", harness.WINDOW_MS)
        assert QR_TEXT in box["text"], box
        d.run("click-msgbox", "", 2)  # 放弃
        d.wait_line(GIVEN_UP)

        body = exchange(b"GET /?data=abcQEXDATAEND&_=2 HTTP/1.1\r\nHost: 127.0.0.1:10102\r\n\r\n")
        expected = 'sealInfoHandler({"STATUS":"1","ERR":"%s"});' % HW_GIVEN_UP
        assert body == expected.encode("gbk"), body.decode("gbk", "replace")
        # No capture comes up for it (the wait thread looks every second).
        assert d.run("wait-msgbox", "", 3000, check=False)[0] != 0, d.run("msgboxes", check=False)

        f, _ = ask("?data=abcQEXDATAEND&_=3")
        assert f == {"STATUS": "2", "ERR": WAIT_HW}, f
        d.wait_msgbox("", harness.WINDOW_MS)
        d.run("click-msgbox", "", 2)
        d.run("wm-close")
        d.wait_gone()


if __name__ == "__main__":
    raise SystemExit(harness.main([hostile_service_replies, given_up_handwriting_is_told_once]))
