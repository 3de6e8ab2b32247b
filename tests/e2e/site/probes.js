// Page-side probes of the bridge. Each runs in a real page of the program and
// reports what it saw to the site that served it.

const N = () => window.__NORVA_INTERNALS__;

// Records every request the page sends over the custom scheme, then lets it go.
const sent = [];
const realFetch = window.fetch;
let failNextIpc = 0;
let dropHeaderNextIpc = null;
window.fetch = function (input, init) {
  const url = typeof input === 'string' ? input : input.url;
  if (url.startsWith('ipc:')) {
    const headers = {};
    const h = new Headers((init && init.headers) || {});
    if (dropHeaderNextIpc) {
      // The shell cannot read the request and answers in plain text.
      h.delete(dropHeaderNextIpc);
      dropHeaderNextIpc = null;
      init = Object.assign({}, init, { headers: h });
    }
    h.forEach((v, k) => { headers[k] = v; });
    let body = init && init.body;
    if (body instanceof Uint8Array || body instanceof ArrayBuffer || ArrayBuffer.isView(body)) {
      body = { bytes: Array.from(new Uint8Array(body.buffer ? body.buffer.slice(body.byteOffset, body.byteOffset + body.byteLength) : body)) };
    }
    sent.push({ url: url, method: init && init.method, headers: headers, body: body });
    if (failNextIpc > 0) {
      failNextIpc--;
      return Promise.reject(new TypeError('blocked by the probe'));
    }
  }
  return realFetch.call(this, input, init);
};

const warnings = [];
const realWarn = console.warn;
console.warn = function () {
  warnings.push(Array.from(arguments).map(String).join(' '));
  return realWarn.apply(this, arguments);
};
const errors = [];
const realError = console.error;
console.error = function () {
  errors.push(Array.from(arguments).map((a) => (typeof a === 'string' ? a : String(a))).join(' '));
  return realError.apply(this, arguments);
};

// Envelopes of the fallback, seen as they are turned into text.
const envelopes = [];
const realStringify = JSON.stringify;
JSON.stringify = function (value) {
  if (value && typeof value === 'object' && '__NORVA_INVOKE_KEY__' in value) {
    envelopes.push({ cmd: value.cmd, options: value.options, hasKey: typeof value.__NORVA_INVOKE_KEY__ === 'string' });
  }
  return realStringify.apply(this, arguments);
};

function settle(promise, ms) {
  return Promise.race([
    promise.then((value) => ({ ok: true, value: value }), (error) => ({ ok: false, error: error })),
    new Promise((resolve) => setTimeout(() => resolve({ pending: true }), ms || 5000)),
  ]);
}

function describeProperty(object, name) {
  const d = Object.getOwnPropertyDescriptor(object, name);
  if (!d) return null;
  return { writable: !!d.writable, enumerable: !!d.enumerable, configurable: !!d.configurable, type: typeof d.value };
}

const probes = {};

probes.globals = async function () {
  const w = {};
  for (const name of ['ipc', 'isNorva', '__NORVA_INTERNALS__', '__internal_unstable_listeners_function_id__']) {
    w[name] = describeProperty(window, name);
  }
  const internals = {};
  for (const name of ['postMessage', 'metadata', '__NORVA_PATTERN__', 'ipc', 'convertFileSrc', 'transformCallback',
                      'unregisterCallback', 'runCallback', 'callbacks', 'invoke']) {
    internals[name] = describeProperty(N(), name);
  }
  const iframe = document.createElement('iframe');
  iframe.src = '/blank.html';
  const loaded = new Promise((resolve) => { iframe.onload = resolve; });
  document.body.appendChild(iframe);
  await loaded;
  const fw = iframe.contentWindow;
  report('globals', {
    window: w,
    internals: internals,
    isNorva: window.isNorva,
    ipcFrozen: Object.isFrozen(window.ipc),
    metadata: N().metadata,
    pattern: N().__NORVA_PATTERN__,
    patternFrozen: Object.isFrozen(N().__NORVA_PATTERN__),
    path: N().plugins.path,
    unregisterListener: typeof (window.__NORVA_EVENT_PLUGIN_INTERNALS__ || {}).unregisterListener,
    print: typeof window.print,
    convertFileSrc: N().convertFileSrc('/a b/c', 'asset'),
    callbacksIsMap: N().callbacks instanceof Map,
    iframe: { isNorva: fw.isNorva === undefined ? 'undefined' : fw.isNorva,
              internals: fw.__NORVA_INTERNALS__ === undefined ? 'undefined' : 'defined' },
  });
};

// One request over the custom scheme; reports what was sent and the answer.
async function invokeAndReport(kind, cmd, payload, options) {
  const before = sent.length;
  const r = await settle(N().invoke(cmd, payload, options));
  report(kind, { result: r, sent: sent.slice(before), warnings: warnings, envelopes: envelopes, href: location.href });
}

probes.payloads = async function () {
  const results = [];
  const cases = [
    ['json', { a: 1, nested: new Map([['k', 'v']]), bytes: new Uint8Array([1, 2]) }],
    ['buffer', new Uint8Array([7, 8, 9]).buffer],
    ['typed', new Uint8Array([4, 5])],
    ['array', [1, 2, 3]],
  ];
  for (const [name, payload] of cases) {
    const before = sent.length;
    const r = await settle(N().invoke('plugin:window|set_title', payload));
    results.push({ name: name, sent: sent.slice(before), result: r });
  }
  report('payloads', { results: results });
};

probes.array_payloads = async function () {
  const cases = [
    ['bytes', [0, 127, 255]],
    ['empty', []],
    ['too_big', [1, 300]],
    ['over', [256]],
    ['negative', [-1]],
    ['fraction', [1.5]],
    ['text', ['a']],
    ['numeric_text', ['7']],
    ['null', [1, null]],
    ['hole', [1, , 2]],
  ];
  const results = {};
  for (const [name, payload] of cases) {
    const before = sent.length;
    const r = await settle(N().invoke('plugin:window|set_title', payload));
    results[name] = {
      sent: sent.slice(before).map((x) => ({ type: x.headers['content-type'], body: x.body })),
      ok: r.ok,
      pending: !!r.pending,
      error: r.ok || r.pending ? null
        : (r.error instanceof Error ? { name: r.error.name, message: r.error.message } : r.error),
    };
  }
  report('array_payloads', { results: results, warnings: warnings, envelopes: envelopes.length });
};

probes.print = async function () {
  const before = sent.length;
  const r = await settle(window.print());
  report('print', { result: r, sent: sent.slice(before) });
};

probes.key = async function () {
  const r = await settle(N().invoke('plugin:app|version'));
  await report('key', { key: sent.length ? sent[sent.length - 1].headers['norva-invoke-key'] : null, result: r,
                        href: location.href });
};

probes.key_then_other = async function () {
  await probes.key();
  location.href = '{{OTHER}}/probe/key';
};

probes.fallback = async function () {
  failNextIpc = 1;
  const first = await settle(N().invoke('plugin:window|set_title', { title: 'x' }));
  const sentAfterFirst = sent.length;
  const second = await settle(N().invoke('plugin:event|listen', { event: 'e' }));
  report('fallback', { first: first, second: second, sent: sent.length, sentAfterFirst: sentAfterFirst,
                       warnings: warnings, envelopes: envelopes,
                       blocked: envelopes.map((e) => e.options && e.options.customProtocolIpcBlocked) });
};

// Every command given, over the transport the page starts with.
async function refuseAll(commands, fallback) {
  if (fallback) {
    failNextIpc = 1;
    await settle(N().invoke('plugin:warm|up'));
  }
  const results = {};
  for (const cmd of commands) {
    const r = await settle(N().invoke(cmd, {}), 5000);
    results[cmd] = r.pending ? { pending: true } : r.ok ? { ok: r.value } : { error: r.error };
  }
  return results;
}

probes.refusals = async function () {
  const commands = await (await realFetch('/commands.json')).json();
  const fallback = location.hash === '#fallback' || location.search.indexOf('fallback') >= 0;
  const results = await refuseAll(commands, fallback);
  await report('refusals', { results: results, fallback: fallback, usedFetchAfterWarmUp: sent.length, href: location.href });
};

probes.channel_fetch = async function () {
  const cases = [
    ['none', undefined],
    ['abc', { 'Norva-Channel-Id': 'abc' }],
    ['number', { 'Norva-Channel-Id': '12345' }],
    // Extra headers that name the bridge's own in other cases: the bridge's values replace them.
    ['collide', { 'norva-channel-id': '12345', 'content-type': 'text/plain', 'norva-error': '7',
                  'NORVA-INVOKE-KEY': 'x', 'X-Extra': 'y' }],
  ];
  const results = {};
  const headersSent = {};
  for (const [name, headers] of cases) {
    const before = sent.length;
    const r = await settle(N().invoke('plugin:__NORVA_CHANNEL__|fetch', null, headers ? { headers: headers } : undefined));
    results[name] = r;
    headersSent[name] = sent.slice(before).map((x) => x.headers);
  }
  report('channel_fetch', { results: results, headersSent: headersSent });
};

probes.wrong_key = async function () {
  const good = await settle(N().invoke('plugin:app|version'));
  const key = sent[sent.length - 1].headers['norva-invoke-key'];
  const wrong = key.split('').reverse().join('') === key ? key.slice(1) + 'x' : key.split('').reverse().join('');
  const request = realFetch('ipc://localhost/' + encodeURIComponent('plugin:app|version'), {
    method: 'POST',
    body: '{}',
    headers: { 'Content-Type': 'application/json', 'Norva-Callback': '1', 'Norva-Error': '2',
               'Norva-Invoke-Key': wrong },
  });
  const bad = await settle(request, 3000);
  const after = await settle(N().invoke('plugin:app|version'));
  report('wrong_key', { good: good, bad: bad.pending ? 'pending' : 'answered', after: after, key: key, wrong: wrong });
};

// An answer as the page got it, with its type kept.
function describe(value) {
  if (value instanceof ArrayBuffer) return { arrayBuffer: Array.from(new Uint8Array(value)) };
  if (typeof value === 'string') return { string: value };
  return { json: value };
}

function describeSettled(r) {
  if (r.pending) return { pending: true };
  return r.ok ? { ok: describe(r.value) } : { error: describe(r.error) };
}

// A JSON text well over 10,240 bytes that starts with "[", with apostrophes
// and reverse solidi inside.
function bigAnswer() {
  const out = [];
  for (let i = 0; i < 600; i++) out.push("it's a \\ back-slash #" + i);
  return out;
}

function bytesUpTo(n) {
  const out = [];
  for (let i = 0; i < n; i++) out.push(i % 256);
  return out;
}

// Streams messages through a channel of the test build's handler.
async function channelRun() {
  const got = {};
  let ended;
  const end = new Promise((resolve) => { ended = resolve; });
  const id = N().transformCallback((m) => {
    if (m && m.end) {
      got.end = m.index;
      ended();
    } else {
      got[m.index] = describe(m.message);
    }
  }, false);
  const messages = [{ n: 1 }, 'x'.repeat(9000), { bytes: [1, 2, 3] }, { bytes: bytesUpTo(1100) }];
  const r = await settle(N().invoke('e2e_channel', { channel: '__CHANNEL__:' + id, messages: messages }));
  await Promise.race([end, new Promise((resolve) => setTimeout(resolve, 5000))]);
  // Queued messages arrive after the end notice; give them their time.
  for (let i = 0; i < 50 && Object.keys(got).length < messages.length + 1; i++) {
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  return { answer: describeSettled(r), got: got };
}

// Answers that succeed, from the test build's command handler.
async function answers(fallback) {
  if (fallback) {
    failNextIpc = 1;
    await settle(N().invoke('e2e_json', { value: 'warm-up' }));
  }
  const cases = [
    ['json', 'e2e_json', { value: { a: [1, 'two', null, true], b: { c: "é'\\" } } }],
    ['string', 'e2e_json', { value: 'plain text' }],
    ['big', 'e2e_json', { value: bigAnswer() }],
    ['bytes', 'e2e_bytes', { bytes: [0, 1, 127, 128, 255] }],
    ['echoRaw', 'e2e_echo', new Uint8Array([9, 8, 7]).buffer],
    ['echoJson', 'e2e_echo', { x: [1, 2] }],
    ['reject', 'e2e_reject', { value: { code: 7 } }],
    ['later', 'e2e_later', { value: 'from another thread' }],
    ['declined', 'e2e_unknown', {}],
  ];
  const results = {};
  for (const [name, cmd, payload] of cases) results[name] = describeSettled(await settle(N().invoke(cmd, payload)));
  if (!fallback) {
    dropHeaderNextIpc = 'norva-callback';
    results.text = describeSettled(await settle(N().invoke('e2e_json', { value: 'x' })));
  }
  results.channel = await channelRun();
  report('answers', { results: results, fallback: fallback, warnings: warnings, sent: sent.length });
}
probes.answers = () => answers(false);
probes.answers_fallback = () => answers(true);

// The path, event and webview groups' globals as the page meets them.
probes.group_globals = async function () {
  const plugins = N().plugins;
  const path = { descriptor: describeProperty(plugins, 'path'), value: plugins.path };
  const eventInternals = describeProperty(window, '__NORVA_EVENT_PLUGIN_INTERNALS__');

  const { unregisterListener } = window.__NORVA_EVENT_PLUGIN_INTERNALS__;
  const id = N().transformCallback(() => {}, false);
  const steps = {};
  const registered = () => N().callbacks.has(id);
  let threw = null;
  try {
    unregisterListener('focus', 7);
  } catch (e) {
    threw = String(e);
  }
  steps.withoutRegistry = { registered: registered(), threw: threw };
  window.__internal_unstable_listeners_object_id__ = { focus: { 7: { target: { kind: 'Any' }, handlerId: id } } };
  unregisterListener('focus', 8);
  steps.unknownId = registered();
  unregisterListener('blur', 7);
  steps.otherEvent = registered();
  unregisterListener('focus', 7);
  steps.itsListener = registered();

  const before = sent.length;
  const printed = window.print();
  const isPromise = printed instanceof Promise;
  const printResult = await settle(printed);
  const printSent = sent.slice(before).map((x) => x.url);
  window.print = () => 'replaced';
  const replaced = window.print();

  report('group_globals', { path: path, eventInternals: eventInternals, unregister: steps,
                            print: { isPromise: isPromise, result: printResult, sent: printSent, replaced: replaced } });
};

// A request sent as the bridge sends it, with the given key, body and type.
function bridgeFetch(key, body, contentType) {
  return realFetch('ipc://localhost/' + encodeURIComponent('plugin:app|version'), {
    method: 'POST',
    body: body,
    headers: { 'Content-Type': contentType, 'Norva-Callback': '1', 'Norva-Error': '2', 'Norva-Invoke-Key': key },
  });
}

const MiB = 1024 * 1024;

// The answer to bridgeFetch as it came: status, the two headers, the text.
async function schemeAnswer(key, body, contentType) {
  try {
    const r = await bridgeFetch(key, body, contentType || 'application/json');
    return { status: r.status, contentType: r.headers.get('content-type'), response: r.headers.get('norva-response'),
             body: await r.text() };
  } catch (e) {
    return { failed: String(e) };
  }
}

// The fallback envelope as the page's transport posts it, around a payload
// given as JSON text; settles as an invoke does.
function postEnvelope(key, payloadText) {
  return new Promise((resolve, reject) => {
    const callback = N().transformCallback(resolve, true);
    const error = N().transformCallback(reject, true);
    window.ipc.postMessage('{"cmd":"plugin:app|version","callback":' + callback + ',"error":' + error +
                           ',"options":{"customProtocolIpcBlocked":true},"payload":' + payloadText +
                           ',"__NORVA_INVOKE_KEY__":' + realStringify(key) + '}');
  });
}

// From the next call on, the page's transport takes the fallback.
async function toFallback() {
  failNextIpc = 1;
  return settle(N().invoke('plugin:app|version'));
}

const nested = (levels) => '['.repeat(levels) + ']'.repeat(levels);

// Bodies nested just under, just past and far past the limit, over the
// scheme (the bridge's own request) and over the fallback (the payload as
// deep as the body: the limit holds for what the page sends), each followed
// by an ordinary call on the same transport.
probes.deep_bodies = async function () {
  const first = await settle(N().invoke('plugin:app|version'));
  const key = sent[sent.length - 1].headers['norva-invoke-key'];
  const scheme = {};
  const fallback = {};
  for (const levels of [1000, 1001, 200000]) {
    scheme[levels] = { answer: await schemeAnswer(key, nested(levels)),
                       next: await settle(N().invoke('plugin:app|version')) };
  }
  const switched = await toFallback();
  const before = envelopes.length;
  for (const levels of [1000, 1001, 200000]) {
    fallback[levels] = { answer: await settle(postEnvelope(key, nested(levels)), 10000),
                         next: await settle(N().invoke('plugin:app|version')) };
  }
  report('deep_bodies', { first: first, scheme: scheme, switched: switched, fallback: fallback,
                          fallbackCalls: envelopes.length - before, errors: errors });
};

// A body that grows past the budget when parsed (256 MiB of small numbers),
// and a file of 24 MiB sent as an array of numbers, which must still pass;
// over the scheme, then over the fallback.
probes.expanding_bodies = async function () {
  const first = await settle(N().invoke('plugin:app|version'));
  const key = sent[sent.length - 1].headers['norva-invoke-key'];
  let numbers = '[' + '0,'.repeat(128 * MiB - 1) + '0]';
  const file = () => ({ name: 'file', data: new Uint8Array(24 * MiB) });
  const scheme = { expanding: await schemeAnswer(key, numbers),
                   next: await settle(N().invoke('plugin:app|version'), 120000),
                   file: await settle(N().invoke('plugin:app|version', file()), 120000) };
  const switched = await toFallback();
  const before = envelopes.length;
  const fallback = { expanding: await settle(postEnvelope(key, numbers), 120000),
                     next: await settle(N().invoke('plugin:app|version'), 120000) };
  numbers = null;
  fallback.file = await settle(N().invoke('plugin:app|version', file()), 120000);
  report('expanding_bodies', { first: first, scheme: scheme, switched: switched, fallback: fallback,
                               fallbackCalls: envelopes.length - before, errors: errors });
};

probes.large_bodies = async function () {
  const first = await settle(N().invoke('plugin:app|version'));
  const key = sent[sent.length - 1].headers['norva-invoke-key'];
  // Under the limit: read in full and checked as ever.
  const under = await settle(N().invoke('plugin:app|version', { text: 'x'.repeat(24 * MiB) }), 60000);
  // One byte over the limit of 512 MiB.
  const over = await schemeAnswer(key, new Uint8Array(512 * MiB + 1), 'application/octet-stream');
  const after = await settle(N().invoke('plugin:app|version'));
  report('large_bodies', { first: first, under: under, over: over, after: after });
};

probes.wrong_key_large_body = async function () {
  await settle(N().invoke('plugin:app|version'));
  const key = sent[sent.length - 1].headers['norva-invoke-key'];
  const wrong = key.slice(1) + (key[0] === 'x' ? 'y' : 'x');
  // Not even JSON: a wrong key is dropped before its body is parsed.
  const big = '[' + '1,'.repeat(32 * MiB);
  const bad = await settle(bridgeFetch(wrong, big, 'application/json'), 3000);
  const after = await settle(N().invoke('plugin:app|version'));
  report('wrong_key_large_body', { bad: bad.pending ? 'pending' : 'answered', after: after });
};

const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Wrong-key requests left open, one at a time so that they arrive in order:
// four fit the test build's budget, two more end the two oldest.
probes.open_requests = async function () {
  const first = await settle(N().invoke('plugin:app|version'));
  const key = sent[sent.length - 1].headers['norva-invoke-key'];
  const wrong = key.slice(1) + (key[0] === 'x' ? 'y' : 'x');
  const states = [];
  const open = (i) => {
    states[i] = 'pending';
    bridgeFetch(wrong, '{}', 'application/json').then(() => { states[i] = 'answered'; },
                                                       (e) => { states[i] = e.name; });
  };
  for (let i = 0; i < 4; i++) { open(i); await pause(100); }
  await pause(500);
  const within = states.slice();
  for (let i = 4; i < 6; i++) { open(i); await pause(100); }
  await pause(1000);
  const past = states.slice();
  const after = await settle(N().invoke('plugin:app|version'));
  await pause(300);
  report('open_requests', { first: first, within: within, past: past, after: after, last: states.slice() });
};

function mouse(target, type, detail, x, y, button) {
  target.dispatchEvent(new MouseEvent(type, { bubbles: true, composed: true, cancelable: true, detail: detail,
                                               button: button || 0, clientX: x || 10, clientY: y || 10,
                                               screenX: x || 10, screenY: y || 10 }));
}

probes.drag = async function () {
  document.body.innerHTML = `
    <div id="deep" data-norva-drag-region="deep"><button id="deepButton">b</button><span id="deepSpan">s</span></div>
    <button id="marked" data-norva-drag-region>m</button>
    <div id="top" data-norva-drag-region="true"><span id="child">c</span></div>
    <div id="off" data-norva-drag-region="false"><span id="offChild">o</span></div>
    <div id="plain">p</div>`;
  const steps = [
    ['deepButton', [['mousedown', 1]]],
    ['deepSpan', [['mousedown', 1]]],
    ['marked', [['mousedown', 1]]],
    ['child', [['mousedown', 1]]],
    ['top', [['mousedown', 1]]],
    ['offChild', [['mousedown', 1]]],
    ['plain', [['mousedown', 1]]],
    ['top', [['mousedown', 1, 0, 0, 2]]],
    ['top', [['mousedown', 2, 10, 10], ['mouseup', 2, 30, 30]]],
    ['top', [['mousedown', 2, 10, 10], ['mouseup', 2, 10, 10]]],
  ];
  const results = [];
  for (const [id, events] of steps) {
    const before = sent.length;
    for (const [type, detail, x, y, button] of events) mouse(document.getElementById(id), type, detail, x, y, button);
    await new Promise((resolve) => setTimeout(resolve, 300));
    results.push({ id: id, events: events.map((e) => e[0] + e[1]).join(','),
                   commands: sent.slice(before).map((s) => decodeURIComponent(s.url.replace('ipc://localhost/', ''))) });
  }
  report('drag', { results: results });
};

window.runProbe = function (name) {
  const run = () => probes[name]().catch((e) => report('probe-error', { name: name, error: String(e) }));
  if (document.readyState === 'complete') run();
  else window.addEventListener('load', run);
};
