// Pages of other hosts against the browser's local network protection: a
// block, a question the browser puts to the user, and a client that is
// simply not running, told apart by the permission's state and by what got
// through before.
"use strict";

const assert = require("node:assert/strict");
const { describe, test } = require("node:test");
const { makePage, success, state, flush, FakePermission, fakePermissions, fakeStorage } = require("./fake_page.js");

const NOT_RUNNING = "\u65e0\u6cd5\u8fde\u63a5\u7b7e\u7ae0\u5ba2\u6237\u7aef\uff0c\u8bf7\u786e\u8ba4\u5ba2\u6237\u7aef\u5df2\u542f\u52a8";

function sitePage(permissionState, { secure = false, storage = fakeStorage(), names, host = "seal.example.cn" } = {}) {
  const permission = new FakePermission(permissionState);
  const permissions = fakePermissions(permission, names);
  const page = makePage({ permissions, host, secure, storage });
  return { page, permission, permissions, storage };
}

// The request goes out once the state has been read.
async function sent(page, count = 1) {
  await flush();
  assert.equal(page.scripts.length, count, "request sent");
  return page.last();
}

describe("a request that fails", () => {
  test("with the state denied is BLOCKED; a non-secure page is told that only the administrator or https helps", async () => {
    const { page } = sitePage("denied", { secure: false });
    const sealed = page.QexSeal.sign("a");
    page.refuse(await sent(page));
    const { error } = await state(sealed);
    assert.equal(error.code, "BLOCKED");
    assert.match(error.message, /https/);
    assert.match(error.message, /\u7ba1\u7406\u5458/);   // administrator
  });

  test("of a secure page that was denied says where to allow it again", async () => {
    const { page } = sitePage("denied", { secure: true });
    const sealed = page.QexSeal.sign("a");
    page.refuse(await sent(page));
    const { error } = await state(sealed);
    assert.equal(error.code, "BLOCKED");
    assert.match(error.message, /\u7f51\u7ad9\u8bbe\u7f6e/);   // site settings
    assert.doesNotMatch(error.message, /\u7ba1\u7406\u5458/);
  });

  test("with the state granted, on a loopback page, or without the permission is NOT_RUNNING", async () => {
    const cases = [
      sitePage("granted").page,
      sitePage("denied", { host: "127.0.0.1" }).page,
      sitePage("denied", { names: [] }).page,   // a browser without these names
      makePage(),                               // nor a permissions API
    ];
    for (const page of cases) {
      const sealed = page.QexSeal.sign("a");
      page.refuse(await sent(page));
      const { error } = await state(sealed);
      assert.equal(error.code, "NOT_RUNNING");
      assert.equal(error.message, NOT_RUNNING);
    }
  });

  test("reads the state after the failure: a headless browser that denies the question at once", async () => {
    const { page, permission } = sitePage("prompt", { secure: true });
    const sealed = page.QexSeal.sign("a");
    const script = await sent(page);
    permission.set("denied");
    page.refuse(script);
    assert.equal((await state(sealed)).error.code, "BLOCKED");
  });

  test("after one got through while denied (a policy), failures are NOT_RUNNING for the origin, also on its next page", async () => {
    const storage = fakeStorage();
    const { page } = sitePage("denied", { storage });
    const first = page.QexSeal.sign("a");
    page.reply(await sent(page), success("a"));
    assert.equal((await state(first)).state, "resolved");
    const second = page.QexSeal.sign("b");
    page.refuse(await sent(page, 2));
    assert.equal((await state(second)).error.code, "NOT_RUNNING");

    const next = sitePage("denied", { storage }).page;
    const third = next.QexSeal.sign("c");
    next.refuse(await sent(next));
    assert.equal((await state(third)).error.code, "NOT_RUNNING");
    // Another port of the same origin is another client: nothing known of it.
    const other = next.QexSeal.sign("d", { port: 10103 });
    next.refuse(await sent(next, 2));
    assert.equal((await state(other)).error.code, "BLOCKED");
  });

  test("a refusal or a wait also proves that the page got through", async () => {
    const storage = fakeStorage();
    const { page } = sitePage("denied", { storage });
    const refused = page.QexSeal.sign("a");
    page.reply(await sent(page), { STATUS: "1", ERR: "not logged in" });
    assert.equal((await state(refused)).error.code, "REFUSED");
    const later = page.QexSeal.sign("b");
    page.refuse(await sent(page, 2));
    assert.equal((await state(later)).error.code, "NOT_RUNNING");
  });
});

describe("a question the browser asks", () => {
  test("is told to the page, holds no time-out while open, and the seal goes on once allowed", async () => {
    const { page, permission } = sitePage("prompt", { secure: true });
    const told = [];
    const sealed = page.QexSeal.sign("a", { timeoutMs: 1000, onPermissionPrompt: (e) => told.push(e.state) });
    const script = await sent(page);
    page.clock.advance(600000);
    assert.equal((await state(sealed)).state, "pending", "no TIMEOUT while the question is open");
    assert.deepEqual(told, ["prompt"]);
    permission.set("granted");
    assert.deepEqual(told, ["prompt", "granted"]);
    page.reply(script, success("a"));
    assert.equal((await state(sealed)).value.PLAIN, "aQEXDATAEND");
  });

  test("once answered, the client's own time-out runs", async () => {
    const { page, permission } = sitePage("prompt", { secure: true });
    const sealed = page.QexSeal.sign("a", { timeoutMs: 1000 });
    await sent(page);
    page.clock.advance(5000);
    permission.set("granted");
    page.clock.advance(999);
    assert.equal((await state(sealed)).state, "pending");
    page.clock.advance(1);
    assert.equal((await state(sealed)).error.code, "TIMEOUT");
  });

  test("refused by the user is BLOCKED", async () => {
    const { page, permission } = sitePage("prompt", { secure: true });
    const told = [];
    const sealed = page.QexSeal.sign("a", { onPermissionPrompt: (e) => told.push(e.state) });
    const script = await sent(page);
    page.clock.advance(1000);
    permission.set("denied");
    page.refuse(script);
    assert.equal((await state(sealed)).error.code, "BLOCKED");
    assert.deepEqual(told, ["prompt", "denied"]);
  });

  test("is not reported when the client answers at once, and a page that passed while prompt times out as any", async () => {
    const storage = fakeStorage();
    const { page } = sitePage("prompt", { storage });
    const told = [];
    const first = page.QexSeal.sign("a", { onPermissionPrompt: (e) => told.push(e.state) });
    page.reply(await sent(page), success("a"));
    await state(first);
    page.clock.advance(5000);
    assert.deepEqual(told, []);
    // Now known to pass without a question (an intranet page): the time-out runs.
    const second = page.QexSeal.sign("b", { timeoutMs: 1000, onPermissionPrompt: (e) => told.push(e.state) });
    await sent(page, 2);
    page.clock.advance(1000);
    assert.equal((await state(second)).error.code, "TIMEOUT");
    assert.deepEqual(told, []);
  });
});

describe("permission names", () => {
  test("a browser that knows only the older name is asked by it", async () => {
    const { page, permissions } = sitePage("denied", { names: ["local-network-access"] });
    const sealed = page.QexSeal.sign("a");
    page.refuse(await sent(page));
    assert.equal((await state(sealed)).error.code, "BLOCKED");
    assert.deepEqual(permissions.asked.slice(0, 2), ["loopback-network", "local-network-access"]);
  });
});

describe("QexSeal.access()", () => {
  test("tells a set-up panel what the browser will do", async () => {
    const storage = fakeStorage();
    const verdict = async (permissionState, opts) => (await sitePage(permissionState, opts).page.QexSeal.access()).verdict;
    assert.equal(await verdict("granted"), "open");
    assert.equal(await verdict("prompt"), "ask");
    assert.equal(await verdict("denied", { storage }), "blocked");
    assert.equal(await verdict("denied", { host: "localhost" }), "open");
    assert.equal(await verdict("denied", { names: [] }), "unknown");

    const { page } = sitePage("denied", { storage });
    const info = await page.QexSeal.access();
    assert.equal(info.permission, "denied");
    assert.equal(info.secure, false);
    assert.match(info.message, /https/);
    const sealed = page.QexSeal.sign("a");
    page.reply(await sent(page), success("a"));
    await sealed;
    assert.equal(await verdict("denied", { storage }), "open", "a policy lets this origin through");
  });
});
