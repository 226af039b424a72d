/*
 * qexseal.js 1.1.0: seal a text from a web page with the USB key of the
 * QEXTivara client running on the same PC.
 *
 *   QexSeal.sign(text, { unit: "..." }).then(function (reply) { ... });
 *
 * One file without dependencies. As a classic <script> it defines
 * window.QexSeal; require() (CommonJS, bundlers) returns the same object, and
 * qexseal.mjs exports it for import. The file is plain ASCII, so a page in any
 * encoding can include it without a charset attribute.
 */
(function (root, factory) {
  "use strict";
  // One instance per page however often and however it is loaded (a
  // <script> here, a bundle there, qexseal.mjs): the client answers every
  // request with the same global sealInfoHandler, so two copies with two
  // queues would run requests side by side and take each other's replies.
  var key = typeof Symbol === "function" ? Symbol.for("qexseal") : "__qexseal__";
  var api = root[key] || (root[key] = factory(root));
  if (typeof module === "object" && module && module.exports) {
    module.exports = api;
  } else {
    root.QexSeal = api;
  }
})(typeof globalThis !== "undefined" ? globalThis : typeof self !== "undefined" ? self : this, function (root) {
  "use strict";

  var VERSION = "1.1.0";
  var MARKER = "QEXDATAEND";
  var HANDLER = "sealInfoHandler";
  // The client takes one receive of at most 500 bytes and looks for its
  // markers there alone. A browser sends the request line first and its
  // headers after it, so the whole request line must fit, end of line
  // included; a longer one would be cut, never refused, by the client.
  var REQUEST_LIMIT = 500;
  var LINE_START = "GET /";
  var LINE_END = " HTTP/1.1\r\n";
  // "&_=" and 12 characters: of fixed width, so whether a text fits does not
  // depend on the clock, and the same for every try of a handwriting wait.
  var BUSTER_LENGTH = 15;
  // timeoutMs: a seal may wait for the user's PIN and then for two calls of
  // the client to its seal service, which the client allows 70 s each; three
  // minutes leave a person 40 s to type the PIN. A request that outlives it
  // is not forgotten (see "the queue"), so the figure only says when the
  // page hears that it is slow.
  var DEFAULTS = { port: 10102, timeoutMs: 180000, waitMs: 300000, pollMs: 2000 };
  // A question the browser may be asking is reported once it has stood this
  // long: a browser that decides on its own (headless, a policy) has done so
  // by then, and the page shows no hint that flashes.
  var PROMPT_DELAY_MS = 500;
  // How long a permission query may take before it counts as unanswered.
  var QUERY_MS = 1000;
  // Names of the browser's permission for pages that reach the loopback
  // address: Chromium 145+ and Firefox know the first, older Chromium builds
  // the second; Firefox throws for it.
  var PERMISSION_NAMES = ["loopback-network", "local-network-access", "local-network"];
  var MEMORY_KEY = "qexseal.access.";
  // The client's answer to the request that follows a handwriting given up.
  var DECLINED_TEXT = "\u653e\u5f03\u624b\u5199\u7b7e\u540d";

  var MESSAGES = {
    NOT_RUNNING: "\u65e0\u6cd5\u8fde\u63a5\u7b7e\u7ae0\u5ba2\u6237\u7aef\uff0c\u8bf7\u786e\u8ba4\u5ba2\u6237\u7aef\u5df2\u542f\u52a8",
    TIMEOUT: "\u7b7e\u7ae0\u5ba2\u6237\u7aef\u65e0\u54cd\u5e94\uff0c\u8bf7\u7a0d\u540e\u91cd\u8bd5",
    WAIT_TIMEOUT: "\u7b49\u5f85\u624b\u5199\u7b7e\u540d\u8d85\u65f6\uff0c\u8bf7\u91cd\u65b0\u7b7e\u7ae0",
    ABORTED: "\u7b7e\u7ae0\u5df2\u53d6\u6d88",
    TOO_LONG: "\u7b7e\u7ae0\u5185\u5bb9\u8fc7\u957f\uff0c\u8bf7\u7f29\u77ed\u5185\u5bb9\u6216\u5355\u4f4d\u540d\u79f0",
    BAD_REPLY: "\u7b7e\u7ae0\u5ba2\u6237\u7aef\u8fd4\u56de\u7684\u6570\u636e\u65e0\u6548",
    BLOCKED_INSECURE: "\u6d4f\u89c8\u5668\u7684\u672c\u5730\u7f51\u7edc\u4fdd\u62a4\u963b\u6b62\u4e86\u672c\u7f51\u9875\u8fde\u63a5\u672c\u673a\u7684\u7b7e\u7ae0\u5ba2\u6237\u7aef\u3002http \u7f51\u9875\u53ea\u80fd\u7531\u7ba1\u7406\u5458\u653e\u884c\uff08\u7b7e\u7ae0\u5ba2\u6237\u7aef\u5b89\u88c5\u7a0b\u5e8f\u4e2d\u7684\u5141\u8bb8\u7f51\u7ad9\u5217\u8868\uff09\uff0c\u6216\u8bf7\u7f51\u7ad9\u6539\u7528 https \u8bbf\u95ee\u3002\u82e5\u672c\u7f51\u7ad9\u5df2\u88ab\u653e\u884c\uff0c\u8bf7\u786e\u8ba4\u7b7e\u7ae0\u5ba2\u6237\u7aef\u5df2\u542f\u52a8",
    BLOCKED_SECURE: "\u6d4f\u89c8\u5668\u7684\u672c\u5730\u7f51\u7edc\u4fdd\u62a4\u963b\u6b62\u4e86\u672c\u7f51\u9875\u8fde\u63a5\u672c\u673a\u7684\u7b7e\u7ae0\u5ba2\u6237\u7aef\u3002\u8bf7\u70b9\u51fb\u5730\u5740\u680f\u5de6\u4fa7\u7684\u7f51\u7ad9\u4fe1\u606f\u56fe\u6807\uff0c\u5728\u201c\u7f51\u7ad9\u8bbe\u7f6e\u201d\u4e2d\u5c06\u201c\u672c\u5730\u7f51\u7edc\u8bbf\u95ee\u201d\u6539\u4e3a\u201c\u5141\u8bb8\u201d\uff0c\u7136\u540e\u5237\u65b0\u9875\u9762\u91cd\u8bd5\u3002\u82e5\u5df2\u5141\u8bb8\uff0c\u8bf7\u786e\u8ba4\u7b7e\u7ae0\u5ba2\u6237\u7aef\u5df2\u542f\u52a8",
    DECLINED: "\u7528\u6237\u5df2\u653e\u5f03\u624b\u5199\u7b7e\u540d\uff0c\u672c\u6b21\u7b7e\u7ae0\u5df2\u53d6\u6d88",
    BUSY: "\u7b7e\u7ae0\u5ba2\u6237\u7aef\u4ecd\u5728\u5904\u7406\u4e0a\u4e00\u6b21\u7b7e\u7ae0\u8bf7\u6c42\uff0c\u8bf7\u5148\u5728\u5ba2\u6237\u7aef\u4e2d\u5b8c\u6210\u6216\u53d6\u6d88"
  };

  function QexSealError(code, message, reply) {
    if (!(this instanceof QexSealError)) return new QexSealError(code, message, reply);
    this.name = "QexSealError";
    this.code = code;
    this.message = message === undefined ? MESSAGES[code] || code : String(message);
    if (reply !== undefined) this.reply = reply;
    var stack = new Error(this.message).stack;
    if (stack) this.stack = stack;
  }
  QexSealError.prototype = Object.create(Error.prototype, {
    constructor: { value: QexSealError, writable: true, configurable: true }
  });

  // What the client receives must be exactly what it echoes in PLAIN. Browsers
  // escape "'" in a query on their own, so it is escaped here already; and a
  // "Q" written as %51 keeps a marker inside the text from ending the data
  // early. decodeURIComponent gives the text back either way.
  function encode(text) {
    return encodeURIComponent(text).replace(/'/g, "%27").replace(/QEXDATAEND/g, "%51EXDATAEND");
  }

  function dataQuery(text, unit) {
    var query = "?data=" + encode(text) + MARKER;
    if (unit !== undefined && unit !== null) query += "&user=" + encode(unit) + MARKER;
    return query;
  }

  // The query is ASCII by now: characters are bytes.
  function requestLineLength(query) {
    return LINE_START.length + query.length + BUSTER_LENGTH + LINE_END.length;
  }

  var sequence = 0;
  function cacheBuster() {
    var time = ("000000000" + Date.now().toString(36)).slice(-9);
    var count = ("000" + (sequence++ % 46656).toString(36)).slice(-3);
    return "&_=" + time + count;
  }

  // --- the global reply handler -------------------------------------------

  // Script elements of ours that have neither loaded nor failed yet. A
  // request that gave up (time-out, abort) stays here until its script
  // settles, so that a late reply is still recognised as ours and dropped.
  var inFlight = [];
  var installed = false;
  var pageHandler;
  var pageHadHandler = false;

  function requestFor(script) {
    for (var i = 0; i < inFlight.length; i++) {
      if (inFlight[i].script === script) return inFlight[i];
    }
    return null;
  }

  // Each reply is told apart by the script element that delivers it: a late
  // reply of a request that timed out must not resolve the next one, and a
  // page's own JSONP request still reaches the page's own handler.
  function dispatch(reply) {
    var doc = root.document;
    var request = null;
    if (doc && "currentScript" in doc) {
      request = requestFor(doc.currentScript);
    } else {
      // Without currentScript (old browsers) the newest live request takes it.
      for (var i = inFlight.length - 1; i >= 0 && !request; i--) {
        if (!inFlight[i].done) request = inFlight[i];
      }
    }
    if (!request) {
      if (typeof pageHandler === "function") return pageHandler.apply(this, arguments);
      return undefined;
    }
    request.reply(reply);   // ignored when the request gave up already
    return undefined;
  }

  function installHandler() {
    if (installed) return;
    pageHadHandler = HANDLER in root;
    pageHandler = root[HANDLER];
    root[HANDLER] = dispatch;
    installed = true;
  }

  function restoreHandler() {
    if (!installed || inFlight.length) return;
    installed = false;
    // A page that set a handler of its own meanwhile keeps it.
    if (root[HANDLER] !== dispatch) return;
    if (pageHadHandler) {
      root[HANDLER] = pageHandler;
    } else {
      try {
        delete root[HANDLER];
      } catch (e) {
        root[HANDLER] = undefined;
      }
    }
    pageHandler = undefined;
  }

  // --- the browser's local network protection ------------------------------

  // Browsers keep pages of other hosts from the loopback address unless the
  // user or a policy allows it. A blocked request fails exactly as one to a
  // port where nothing listens; only the permission's state tells them
  // apart, and not always (a policy that lets every page through leaves the
  // state at "denied"), so what got through while the state read "denied"
  // or "prompt" is remembered for the page's origin.

  function pageIsLocal() {
    var loc = root.location;
    if (!loc || typeof loc.hostname !== "string") return false;
    var host = loc.hostname.toLowerCase();
    return host === "localhost" || /^127\./.test(host) || host === "[::1]" || host === "::1";
  }

  function secureContext() {
    return typeof root.isSecureContext === "boolean" ? root.isSecureContext : undefined;
  }

  function permissions() {
    var nav = root.navigator;
    var p = nav && nav.permissions;
    return p && typeof p.query === "function" ? p : null;
  }

  var permissionName = null;   // the first name this browser took

  // Calls back with { state, status } (status the live PermissionStatus),
  // or with null where the browser has no such permission or this page is
  // never gated (loopback pages). Never throws, never waits past QUERY_MS.
  function readAccess(callback) {
    var api = permissions();
    if (!api || pageIsLocal()) {
      callback(null);
      return;
    }
    var called = false;
    function done(value) {
      if (called) return;
      called = true;
      clearTimeout(timer);
      callback(value);
    }
    var timer = setTimeout(function () { done(null); }, QUERY_MS);
    var names = permissionName ? [permissionName] : PERMISSION_NAMES.slice();
    (function next() {
      if (!names.length) {
        done(null);
        return;
      }
      var name = names.shift();
      var query;
      try {
        query = api.query({ name: name });
      } catch (e) {
        next();
        return;
      }
      Promise.resolve(query).then(function (status) {
        if (!status || typeof status.state !== "string") {
          next();
          return;
        }
        permissionName = name;
        done({ state: status.state, status: status });
      }, next);
    })();
  }

  function memoryKey(port) {
    return MEMORY_KEY + port;
  }

  function recall(port) {
    try {
      var text = root.localStorage && root.localStorage.getItem(memoryKey(port));
      var value = text ? JSON.parse(text) : null;
      return value && typeof value === "object" ? value : {};
    } catch (e) {
      return {};   // storage off (private mode, sandboxed frame): nothing known
    }
  }

  function remember(port, what) {
    try {
      var value = recall(port);
      if (value[what]) return;
      value[what] = true;
      root.localStorage.setItem(memoryKey(port), JSON.stringify(value));
    } catch (e) {
      // Without storage the page asks nothing of it next time either.
    }
  }

  function blocked() {
    return new QexSealError("BLOCKED",
      secureContext() === false ? MESSAGES.BLOCKED_INSECURE : MESSAGES.BLOCKED_SECURE);
  }

  // What a failed request means, given the state read after it.
  function failureCode(port, state, asked) {
    var known = recall(port);
    if (state === "denied") return known.passesDenied ? "NOT_RUNNING" : "BLOCKED";
    // A question that was put and went unanswered (closed, dismissed).
    if (state === "prompt" && asked && !known.passesPrompt) return "BLOCKED";
    return "NOT_RUNNING";
  }

  // For a page's "check your set-up" panel, before any seal: what this
  // browser will do with this page's requests to the client.
  function access(options) {
    var o = options || {};
    var port = o.port === undefined ? DEFAULTS.port : o.port;
    return new Promise(function (resolve) {
      readAccess(function (acc) {
        var known = recall(port);
        var result = {
          permission: acc ? acc.state : "unknown",
          secure: secureContext(),
          local: pageIsLocal(),
          passedWhileDenied: !!known.passesDenied,
          passedWhilePrompt: !!known.passesPrompt,
          verdict: "unknown",
          message: ""
        };
        if (result.local || result.permission === "granted") {
          result.verdict = "open";
        } else if (result.permission === "denied") {
          result.verdict = known.passesDenied ? "open" : "blocked";
        } else if (result.permission === "prompt") {
          result.verdict = known.passesPrompt ? "open" : "ask";
        }
        if (result.verdict === "blocked") result.message = blocked().message;
        resolve(result);
      });
    });
  }

  // --- one request ----------------------------------------------------------

  // Loads one reply script; exactly one of onReply(reply) and onFail(code)
  // is called, unless the request is given up first with abandon(). A
  // timeoutMs of null starts no timer: start() does it later.
  function send(url, timeoutMs, onReply, onFail) {
    var doc = root.document;
    var request = { script: null, done: false, late: null };
    var timer = null;

    function end(callback, value) {
      if (request.done) return;
      request.done = true;
      clearTimeout(timer);
      callback(value);
    }
    function detach() {
      var i = inFlight.indexOf(request);
      if (i < 0) return;
      inFlight.splice(i, 1);
      restoreHandler();
      // The client is free of our requests again: a call held back may go.
      if (!inFlight.length) resume();
    }
    function settle(code) {
      var script = request.script;
      script.onload = script.onerror = null;
      if (script.parentNode) script.parentNode.removeChild(script);
      detach();
      end(onFail, code);
    }

    // The reply is its script's one statement: nothing more comes from that
    // script, and the page has its handler back before the promise settles.
    request.reply = function (reply) {
      if (request.done) {
        // A request given up that the client still answered: the page hears
        // of it (a seal made after a time-out is a seal all the same).
        var late = request.late;
        request.late = null;
        if (late) late(reply);
        detach();
        return;
      }
      detach();
      end(onReply, reply);
    };
    request.abandon = function () {
      request.done = true;
      clearTimeout(timer);
    };
    request.start = function (ms) {
      if (request.done || timer !== null) return;
      timer = setTimeout(function () { end(onFail, "TIMEOUT"); }, ms);
    };
    request.open = function () {
      return inFlight.indexOf(request) >= 0;
    };

    installHandler();
    var script = doc.createElement("script");
    request.script = script;
    script.charset = "gbk";   // the client answers in code page 936
    script.async = true;
    // The page's origin alone goes with the request: a client with an origin
    // gate needs it, and the rest of the page's address, which may name
    // documents, is none of the client's business.
    script.referrerPolicy = "origin";
    // The reply's script runs before its load event: a load without a reply
    // means whatever answered was not the client.
    script.onload = function () { settle("BAD_REPLY"); };
    script.onerror = function () { settle("NOT_RUNNING"); };
    script.src = url;
    inFlight.push(request);
    if (timeoutMs !== null) request.start(timeoutMs);
    (doc.head || doc.documentElement).appendChild(script);
    return request;
  }

  // --- the queue --------------------------------------------------------------

  // One call at a time, and nothing new while an earlier request of ours is
  // still open at the client (its script has neither loaded nor failed):
  // a request the page gave up on may still be sealed (a PIN dialog open, a
  // slow seal service), and the next one must not be sealed beside it
  // unseen. Its late reply goes to the call's onLateReply.
  var queue = [];
  var active = null;

  function pump() {
    if (active || !queue.length) return;
    active = queue.shift();
    begin(active);
  }

  function begin(job) {
    if (inFlight.length) {
      // Held back; the wait counts against this call's own timeoutMs.
      if (!job.held) {
        job.held = true;
        job.heldTimer = setTimeout(function () { finish(job, new QexSealError("BUSY")); }, job.timeoutMs);
      }
      return;
    }
    if (job.held) {
      job.held = false;
      clearTimeout(job.heldTimer);
    }
    attempt(job);
  }

  function resume() {
    if (active && active.held && !active.finished) begin(active);
  }

  function finish(job, error, reply) {
    if (job.finished) return;
    job.finished = true;
    clearTimeout(job.pollTimer);
    clearTimeout(job.heldTimer);
    clearTimeout(job.promptTimer);
    if (job.unwatch) job.unwatch();
    if (job.request) {
      job.request.abandon();
      if (job.onLateReply && job.request.open()) job.request.late = lateHandler(job);
    }
    if (job.signal) job.signal.removeEventListener("abort", job.onAbort);
    if (active === job) {
      active = null;
    } else {
      var i = queue.indexOf(job);
      if (i >= 0) queue.splice(i, 1);
    }
    if (error) job.reject(error); else job.resolve(reply);
    pump();
  }

  function lateHandler(job) {
    return function (reply) {
      try {
        job.onLateReply(reply);
      } catch (e) {
        setTimeout(function () { throw e; }, 0);
      }
    };
  }

  function notify(job, callback, value) {
    if (!callback) return;
    try {
      callback(value);
    } catch (e) {
      // The page's callback must not stall the queue; report it as uncaught.
      setTimeout(function () { throw e; }, 0);
    }
  }

  function attempt(job) {
    if (job.access !== undefined) {
      sendFor(job);
      return;
    }
    readAccess(function (acc) {
      if (job.finished) return;
      job.access = acc;
      sendFor(job);
    });
  }

  function sendFor(job) {
    var acc = job.access;
    var known = acc ? recall(job.port) : {};
    // The browser may hold this request for the user's answer: no time-out
    // runs while it does.
    var mayAsk = !!acc && acc.state === "prompt" && !known.passesPrompt && !job.passed;
    var request = send(job.base + job.query + cacheBuster(), mayAsk ? null : job.timeoutMs,
      function (reply) { answered(job, reply); },
      function (code) { failed(job, code); });
    job.request = request;
    if (mayAsk) watchQuestion(job, request);
  }

  function watchQuestion(job, request) {
    var status = job.access.status;
    function current() {
      return status.state;
    }
    job.promptTimer = setTimeout(function () {
      if (job.finished || !request.open() || current() !== "prompt") return;
      job.asked = true;
      notify(job, job.onPermissionPrompt, { state: "prompt" });
    }, PROMPT_DELAY_MS);
    function changed() {
      var state = current();
      if (state === "prompt" || job.finished) return;
      if (job.asked) notify(job, job.onPermissionPrompt, { state: state });
      // Answered: from here the request is the client's, and times out as any.
      request.start(job.timeoutMs);
      unwatch();
    }
    function unwatch() {
      if (job.unwatch !== unwatch) return;
      job.unwatch = null;
      if (typeof status.removeEventListener === "function") status.removeEventListener("change", changed);
    }
    if (typeof status.addEventListener === "function") {
      status.addEventListener("change", changed);
      job.unwatch = unwatch;
    }
  }

  function failed(job, code) {
    if (job.unwatch) job.unwatch();
    clearTimeout(job.promptTimer);
    if (code !== "NOT_RUNNING" || !job.access) {
      finish(job, new QexSealError(code));
      return;
    }
    // Blocked, or nothing listening? The state now decides (the request
    // itself may have changed it: a question answered, a headless denial).
    readAccess(function (acc) {
      if (job.finished) return;
      var state = acc ? acc.state : job.access.state;
      var result = failureCode(job.port, state, job.asked);
      finish(job, result === "BLOCKED" ? blocked() : new QexSealError(result));
    });
  }

  function answered(job, reply) {
    job.request = null;
    if (job.unwatch) job.unwatch();
    clearTimeout(job.promptTimer);
    if (job.access && !job.passed) {
      // The client answered: this browser lets this page through in the
      // state it reads now, whatever that state says.
      job.passed = true;
      var state = job.access.status.state;
      if (state === "denied") remember(job.port, "passesDenied");
      else if (state === "prompt" && !job.asked) remember(job.port, "passesPrompt");
    }
    var status = reply && typeof reply === "object" ? reply.STATUS : undefined;
    if (status === "0") {
      // A seal over any other text is no answer to this request.
      if (reply.PLAIN === job.plain) finish(job, null, reply);
      else finish(job, new QexSealError("BAD_REPLY", undefined, reply));
    } else if (status === "1") {
      var err = reply.ERR === undefined ? "" : String(reply.ERR);
      // The user gave up the handwriting in the client's dialog: no point in
      // asking again, and the page may want to say so differently.
      var code = err.indexOf(DECLINED_TEXT) >= 0 ? "DECLINED" : "REFUSED";
      finish(job, new QexSealError(code, err, reply));
    } else if (status === "2") {
      waiting(job, reply);
    } else {
      finish(job, new QexSealError("BAD_REPLY", undefined, reply));
    }
  }

  // The client is collecting a handwritten signature and wants to be asked
  // again; the queue stays with this call, so the handwriting goes with its seal.
  function waiting(job, reply) {
    var now = Date.now();
    if (job.waitStart === undefined) job.waitStart = now;
    if (job.onWaiting) {
      notify(job, job.onWaiting, reply);
      if (job.finished) return;   // aborted from the callback
    }
    var left = job.waitStart + job.waitMs - now;
    if (left <= 0) {
      finish(job, new QexSealError("WAIT_TIMEOUT", undefined, reply));
      return;
    }
    job.pollTimer = setTimeout(function () { attempt(job); }, Math.min(job.pollMs, left));
  }

  // --- the public call --------------------------------------------------------

  function duration(value, name, fallback) {
    if (value === undefined) return fallback;
    if (typeof value !== "number" || !(value > 0) || value === Infinity) {
      throw new TypeError("QexSeal.sign: options." + name + " must be a positive number of milliseconds");
    }
    return value;
  }

  function callback(value, name) {
    if (value !== undefined && typeof value !== "function") {
      throw new TypeError("QexSeal.sign: options." + name + " must be a function");
    }
    return value;
  }

  function sign(text, options) {
    return new Promise(function (resolve, reject) {
      var o = options || {};
      if (typeof text !== "string") throw new TypeError("QexSeal.sign: the text must be a string");
      if (o.unit !== undefined && o.unit !== null && typeof o.unit !== "string") {
        throw new TypeError("QexSeal.sign: options.unit must be a string");
      }
      var port = o.port === undefined ? DEFAULTS.port : o.port;
      if (port !== (port | 0) || port < 1 || port > 65535) {
        throw new TypeError("QexSeal.sign: options.port must be a port number");
      }
      var job = {
        port: port,
        base: "http://127.0.0.1:" + port + "/",
        query: dataQuery(text, o.unit),
        plain: encode(text) + MARKER,
        timeoutMs: duration(o.timeoutMs, "timeoutMs", DEFAULTS.timeoutMs),
        waitMs: duration(o.waitMs, "waitMs", DEFAULTS.waitMs),
        pollMs: duration(o.pollMs, "pollMs", DEFAULTS.pollMs),
        onWaiting: callback(o.onWaiting, "onWaiting"),
        onPermissionPrompt: callback(o.onPermissionPrompt, "onPermissionPrompt"),
        onLateReply: callback(o.onLateReply, "onLateReply"),
        signal: o.signal,
        resolve: resolve,
        reject: reject,
        finished: false,
        request: null,
        pollTimer: null,
        heldTimer: null,
        promptTimer: null,
        held: false,
        access: undefined,
        asked: false,
        passed: false,
        unwatch: null,
        waitStart: undefined
      };
      if (!root.document) throw new TypeError("QexSeal.sign needs a web page to run in");
      if (requestLineLength(job.query) > REQUEST_LIMIT) throw new QexSealError("TOO_LONG");
      if (job.signal) {
        if (job.signal.aborted) throw new QexSealError("ABORTED");
        job.onAbort = function () { finish(job, new QexSealError("ABORTED")); };
        job.signal.addEventListener("abort", job.onAbort);
      }
      queue.push(job);
      pump();
    });
  }

  return { version: VERSION, sign: sign, access: access, QexSealError: QexSealError };
});
