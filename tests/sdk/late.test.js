// Requests the page stopped waiting for while the client still held them,
// and a handwriting the user gave up.
"use strict";

const assert = require("node:assert/strict");
const { describe, test } = require("node:test");
const { makePage, success, parse, state, flush } = require("./fake_page.js");

const WAIT = { STATUS: "2", ERR: "\u7b49\u5f85\u5f55\u5165\u624b\u5199\u7b7e\u540d" };
const GAVE_UP = { STATUS: "1", ERR: "\u7528\u6237\u5df2\u653e\u5f03\u624b\u5199\u7b7e\u540d\uff0c\u672c\u6b21\u7b7e\u7ae0\u5df2\u53d6\u6d88" };

describe("a request that outlives its call", () => {
  test("holds back the next call until it answers, and its late seal reaches onLateReply", async () => {
    const page = makePage();
    const late = [];
    const a = page.QexSeal.sign("a", { timeoutMs: 1000, onLateReply: (r) => late.push(r) });
    const b = page.QexSeal.sign("b");
    page.clock.advance(1000);
    assert.equal((await state(a)).error.code, "TIMEOUT");
    page.clock.advance(60000);
    assert.equal(page.scripts.length, 1, "nothing sealed beside the open request");
    page.reply(page.scripts[0], success("a"));
    assert.deepEqual(late.map((r) => r.PLAIN), ["aQEXDATAEND"]);
    assert.equal(page.scripts.length, 2);
    assert.equal(parse(page.scripts[1].src).data, "b");
    page.reply(page.scripts[1], success("b"));
    assert.equal((await state(b)).value.PLAIN, "bQEXDATAEND");
    assert.equal(late.length, 1);
  });

  test("that fails in the end lets the next call go and reports nothing late", async () => {
    const page = makePage();
    const late = [];
    const a = page.QexSeal.sign("a", { timeoutMs: 1000, onLateReply: (r) => late.push(r) });
    const b = page.QexSeal.sign("b");
    a.catch(() => {});
    page.clock.advance(1000);
    page.refuse(page.scripts[0]);
    assert.equal(page.scripts.length, 2);
    page.reply(page.scripts[1], success("b"));
    await b;
    assert.deepEqual(late, []);
  });

  test("held past the next call's own timeoutMs rejects that call with BUSY, unsent", async () => {
    const page = makePage();
    const a = page.QexSeal.sign("a", { timeoutMs: 1000 });
    a.catch(() => {});
    page.clock.advance(1000);
    const b = page.QexSeal.sign("b", { timeoutMs: 5000 });
    page.clock.advance(4999);
    assert.equal((await state(b)).state, "pending");
    page.clock.advance(1);
    assert.equal((await state(b)).error.code, "BUSY");
    assert.equal(page.scripts.length, 1);
    // Once the client is free, calls go again.
    page.reply(page.scripts[0], success("a"));
    const c = page.QexSeal.sign("c");
    assert.equal(page.scripts.length, 2);
    page.reply(page.scripts[1], success("c"));
    await c;
  });

  test("an onLateReply that throws is reported and stops nothing", async () => {
    const page = makePage();
    const a = page.QexSeal.sign("a", { timeoutMs: 10, onLateReply: () => { throw new Error("page bug"); } });
    const b = page.QexSeal.sign("b");
    a.catch(() => {});
    page.clock.advance(10);
    page.reply(page.scripts[0], success("a"));
    assert.throws(() => page.clock.advance(0), /page bug/);
    page.reply(page.scripts[1], success("b"));
    assert.equal((await state(b)).state, "resolved");
  });
});

describe("a handwriting given up", () => {
  test("ends the wait with DECLINED and the client's message; nothing more is asked", async () => {
    const page = makePage();
    const sealed = page.QexSeal.sign("a", { pollMs: 2000 });
    page.reply(page.last(), WAIT);
    page.clock.advance(2000);
    page.reply(page.last(), GAVE_UP);
    const { error } = await state(sealed);
    assert.equal(error.code, "DECLINED");
    assert.equal(error.message, GAVE_UP.ERR);
    page.clock.advance(600000);
    assert.equal(page.scripts.length, 2);
  });

  test("other refusals while waiting still end it as REFUSED", async () => {
    const page = makePage();
    const sealed = page.QexSeal.sign("a", { pollMs: 2000 });
    page.reply(page.last(), WAIT);
    page.clock.advance(2000);
    page.reply(page.last(), { STATUS: "1", ERR: "x" });
    assert.equal((await state(sealed)).error.code, "REFUSED");
    page.clock.advance(600000);
    assert.equal(page.scripts.length, 2);
    await flush();
  });
});
