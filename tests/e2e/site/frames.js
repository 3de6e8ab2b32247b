// Probes of the bridge's fallback entry point across frames. Each page that
// loads this reports what it saw to the site that served it.

const N = () => window.__NORVA_INTERNALS__;

function envelope(cmd, callback, error, key, payload) {
  return JSON.stringify({ cmd: cmd, callback: callback, error: error, payload: payload === undefined ? {} : payload,
                          options: {}, __NORVA_INVOKE_KEY__: key });
}

// The bridge key, read from the headers of one request the transport sends.
function captureKey() {
  const realFetch = window.fetch;
  return new Promise((resolve) => {
    window.fetch = function (input, init) {
      const h = new Headers((init && init.headers) || {});
      if (h.has('Norva-Invoke-Key')) {
        window.fetch = realFetch;
        resolve(h.get('Norva-Invoke-Key'));
      }
      return realFetch.apply(this, arguments);
    };
    N().invoke('plugin:app|version').catch(() => {});
  });
}

// Makes every later invoke of this page take the fallback.
async function useFallback() {
  const realFetch = window.fetch;
  window.fetch = function (input) {
    const url = typeof input === 'string' ? input : input.url;
    if (url.startsWith('ipc:')) return Promise.reject(new TypeError('blocked by the probe'));
    return realFetch.apply(this, arguments);
  };
  await N().invoke('plugin:warm|up').catch(() => {});
}

function nextMessage(tag, from, ms) {
  return new Promise((resolve) => {
    const timer = setTimeout(() => {
      window.removeEventListener('message', on);
      resolve({ pending: true });
    }, ms || 10000);
    function on(e) {
      if (!e.data || e.data.tag !== tag || (from && e.source !== from)) return;
      clearTimeout(timer);
      window.removeEventListener('message', on);
      resolve(e.data);
    }
    window.addEventListener('message', on);
  });
}

function loadFrame(src) {
  const iframe = document.createElement('iframe');
  iframe.src = src;
  document.body.appendChild(iframe);
  return iframe;
}

function attempt(fn) {
  try {
    const value = fn();
    return { threw: false, value: typeof value === 'boolean' ? value : null };
  } catch (e) {
    return { threw: true, name: e && e.name, message: String(e && e.message) };
  }
}

// What a frame can see of its entry point, and what tampering with it does.
window.entryFacts = function () {
  const before = window.ipc;
  const post = before && before.postMessage;
  const d = Object.getOwnPropertyDescriptor(window, 'ipc');
  const facts = {
    descriptor: d ? { writable: d.writable, enumerable: d.enumerable, configurable: d.configurable } : null,
    frozen: Object.isFrozen(before),
    postMessage: typeof post,
    messageHandler: typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ipc),
  };
  facts.tries = {
    assign: attempt(() => { window.ipc = { postMessage() {} }; }),
    remove: attempt(() => delete window.ipc),
    define: attempt(() => Object.defineProperty(window, 'ipc', { value: { postMessage() {} } })),
    assignMethod: attempt(() => { window.ipc.postMessage = function () {}; }),
    defineMethod: attempt(() => Object.defineProperty(window.ipc, 'postMessage', { value: function () {} })),
    protoMethod: attempt(() => { Object.prototype.postMessage = function () {}; }),
  };
  delete Object.prototype.postMessage;
  facts.unchanged = window.ipc === before && window.ipc.postMessage === post;
  return facts;
};

const probes = {};

// The hosted page hands the key and two of its own callback identifiers to a
// cross-origin and a same-origin frame; each posts an envelope with them.
probes.frames = async function () {
  const key = await captureKey();
  const mainRan = [];
  const callback = N().transformCallback((data) => mainRan.push(['callback', data]));
  const error = N().transformCallback((data) => mainRan.push(['error', data]));
  const results = {};
  for (const [name, src] of [['cross', '{{OTHER}}/frame-post.html'], ['same', '/frame-post.html']]) {
    const frame = loadFrame(src);
    const ready = await nextMessage('ready', null);
    frame.contentWindow.postMessage({ tag: 'post', cmd: 'version', callback: callback, error: error, key: key }, '*');
    const answer = await nextMessage('answer', frame.contentWindow);
    // Only then the frame tries to tamper with its entry point.
    frame.contentWindow.postMessage({ tag: 'facts' }, '*');
    const facts = await nextMessage('facts', frame.contentWindow);
    results[name] = { ready: ready, answer: answer, entry: facts.entry };
  }
  // One answer of the main frame's own, by the same road, after theirs.
  const own = await new Promise((resolve) => {
    const id = N().transformCallback((data) => resolve(data), true);
    window.ipc.postMessage(envelope('version', id, id, key));
    setTimeout(() => resolve({ pending: true }), 10000);
  });
  report('frames', { results: results, own: own, mainRan: mainRan, callback: callback, error: error,
                     entry: window.entryFacts() });
};

// A page of another site keeps the entry point of a child of its own origin,
// sends the child to the hosted site and calls the kept function.
probes.stale = async function () {
  const key = await captureKey();
  const frame = loadFrame('/blank.html');
  await new Promise((resolve) => { frame.onload = resolve; });
  const kept = frame.contentWindow.ipc.postMessage;
  const before = await new Promise((resolve) => {
    frame.contentWindow.__NORVA_INTERNALS__ = { runCallback: (id, data) => resolve({ id: id, data: data }) };
    kept(envelope('version', 31, 32, key));
    setTimeout(() => resolve({ pending: true }), 10000);
  });
  frame.src = '{{HOSTED}}/frame-post.html';
  await nextMessage('ready', frame.contentWindow);
  const call = attempt(() => kept(envelope('version', 41, 42, key)));
  // The hosted frame passes on any answer it gets; none may come.
  const after = await nextMessage('answer', frame.contentWindow, 3000);
  report('stale', { before: before, call: call, after: after });
};

// Texts above the limit never leave the page.
probes.too_large = async function () {
  const limit = 536870912;
  let big = 'x'.repeat(limit + 1);
  const direct = attempt(() => window.ipc.postMessage(big));
  // The engine cannot quote one string this long as JSON; three a third as
  // long make an envelope above the limit.
  const third = big.slice(0, Math.ceil(limit / 3));
  const payload = { a: third, b: third, c: third };
  big = null;
  await useFallback();
  let invoked;
  try {
    invoked = { ok: true, value: await N().invoke('plugin:app|version', payload) };
  } catch (e) {
    invoked = { ok: false, error: typeof e === 'string' ? e : { name: e && e.name, text: String(e) } };
  }
  const after = await N().invoke('version').then((v) => ({ ok: v }), (e) => ({ error: e }));
  report('too_large', { direct: direct, invoked: invoked, after: after });
};

window.runFramesProbe = function (name) {
  const run = () => probes[name]().catch((e) => report('probe-error', { name: name, error: String(e) }));
  if (document.readyState === 'complete') run();
  else window.addEventListener('load', run);
};
