// Runs the rendered drag-region script against a minimal document and checks
// what it invokes. The script to test follows this file's text; the cases run
// once it has installed its listeners.
'use strict'
const assert = require('node:assert/strict')

class HTMLElement {
  constructor(tagName, attributes = {}, parent = null) {
    this.tagName = tagName
    this.attributes = new Map(Object.entries(attributes))
    this.parent = parent
  }
  hasAttribute(name) { return this.attributes.has(name) }
  getAttribute(name) { return this.attributes.has(name) ? this.attributes.get(name) : null }
}

const listeners = {}
const invoked = []
globalThis.HTMLElement = HTMLElement
globalThis.window = globalThis
globalThis.document = { addEventListener: (type, fn) => { (listeners[type] ||= []).push(fn) } }
window.__NORVA_INTERNALS__ = { invoke: (cmd) => { invoked.push(cmd); return Promise.resolve() } }

function fire(type, target, { button = 0, detail = 1, x = 10, y = 20 } = {}) {
  const path = []
  for (let node = target; node; node = node.parent) path.push(node)
  path.push(document, window)
  const event = {
    type, target, button, detail, clientX: x, clientY: y, prevented: false, stopped: false,
    composedPath: () => path,
    preventDefault() { this.prevented = true },
    stopImmediatePropagation() { this.stopped = true },
  }
  for (const fn of listeners[type] || []) fn(event)
  return event
}

function click(target, options) {
  invoked.length = 0
  const event = fire('mousedown', target, options)
  return { event, invoked: [...invoked] }
}

function runCases() {
  const body = new HTMLElement('BODY')
  const bar = new HTMLElement('DIV', { 'data-norva-drag-region': '' }, body)
  const barChild = new HTMLElement('SPAN', {}, bar)
  const deep = new HTMLElement('DIV', { 'data-norva-drag-region': 'deep' }, body)
  const deepSpan = new HTMLElement('SPAN', {}, deep)
  const deepButton = new HTMLElement('BUTTON', {}, deep)
  const markedButton = new HTMLElement('BUTTON', { 'data-norva-drag-region': 'true' }, deep)
  const deepOff = new HTMLElement('DIV', { 'data-norva-drag-region': 'false' }, deep)
  const offChild = new HTMLElement('SPAN', {}, deepOff)
  const odd = new HTMLElement('SPAN', { 'data-norva-drag-region': 'maybe' }, deep)
  const roleTab = new HTMLElement('DIV', { role: 'tab' }, deep)
  const editable = new HTMLElement('DIV', { contenteditable: '' }, deep)
  const notEditable = new HTMLElement('DIV', { contenteditable: 'false' }, deep)
  const focusable = new HTMLElement('DIV', { tabindex: '0' }, deep)
  const unfocusable = new HTMLElement('DIV', { tabindex: '-1' }, deep)
  const plain = new HTMLElement('DIV', {}, body)

  const drags = (target, options) => click(target, options).invoked.length === 1
  const cases = [
    ['marked element itself', bar, true],
    ['child of an element marked ""', barChild, false],
    ['anywhere under "deep"', deepSpan, true],
    ['button under "deep"', deepButton, false],
    ['button marked itself', markedButton, true],
    ['under "false"', offChild, false],
    ['other value counts as absent', odd, true],
    ['role tab', roleTab, false],
    ['contenteditable', editable, false],
    ['contenteditable="false"', notEditable, true],
    ['tabindex 0', focusable, false],
    ['tabindex -1', unfocusable, true],
    ['unmarked', plain, false],
  ]
  for (const [name, target, expected] of cases) assert.equal(drags(target), expected, name)

  const single = click(bar)
  assert.deepEqual(single.invoked, ['plugin:window|start_dragging'])
  assert.ok(single.event.prevented && single.event.stopped)
  assert.equal(click(bar, { button: 1 }).invoked.length, 0, 'middle button')
  assert.equal(click(bar, { detail: 3 }).invoked.length, 0, 'triple click')

  // macOS: the second mouse down only remembers where it was.
  const second = click(bar, { detail: 2, x: 5, y: 6 })
  assert.deepEqual(second.invoked, [])
  assert.ok(!second.event.prevented)
  invoked.length = 0
  fire('mouseup', bar, { detail: 2, x: 5, y: 7 })
  assert.deepEqual(invoked, [], 'moved before mouse up')
  click(bar, { detail: 2, x: 5, y: 6 })
  invoked.length = 0
  fire('mouseup', bar, { detail: 2, x: 5, y: 6 })
  assert.deepEqual(invoked, ['plugin:window|internal_toggle_maximize'])
  invoked.length = 0
  fire('mouseup', plain, { detail: 2, x: 5, y: 6 })
  assert.deepEqual(invoked, [], 'mouse up outside a drag region')
}
