// Runs the rendered path, event and webview scripts against a bare window and
// checks the globals they leave. The scripts follow this file's text.
'use strict'
const assert = require('node:assert/strict')

const unregistered = []
const invoked = []
globalThis.window = globalThis
window.__NORVA_INTERNALS__ = {
  plugins: {},
  invoke: (cmd) => { invoked.push(cmd); return Promise.reject(new Error('refused')) },
  unregisterCallback: (id) => { unregistered.push(id) },
}

function runCases() {
  const path = window.__NORVA_INTERNALS__.plugins.path
  assert.equal(path.sep, '/')
  assert.equal(path.delimiter, ':')
  assert.equal(Object.getOwnPropertyDescriptor(window.__NORVA_INTERNALS__.plugins, 'path').writable, false)

  const { unregisterListener } = window.__NORVA_EVENT_PLUGIN_INTERNALS__
  unregisterListener('focus', 1)  // no registry yet
  window.__internal_unstable_listeners_object_id__ = { focus: { 7: { target: {}, handlerId: 99 } } }
  unregisterListener('focus', 7)
  unregisterListener('focus', 8)  // an id the page never had
  unregisterListener('blur', 7)
  assert.deepEqual(unregistered, [99])

  const printed = window.print()
  assert.deepEqual(invoked, ['plugin:webview|print'])
  assert.ok(printed instanceof Promise)
  printed.catch(() => {})
  window.print = () => 'replaced'
  assert.equal(window.print(), 'replaced')
}
