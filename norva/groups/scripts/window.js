// Drag regions: elements marked with data-norva-drag-region move or maximise
// the window instead of taking the click.
const osName = __TEMPLATE_os_name__
const dragRegionAttribute = 'data-norva-drag-region'
const clickableTags = new Set(['A', 'BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'LABEL', 'SUMMARY'])
const clickableRoles = new Set(['button', 'link', 'menuitem', 'tab', 'checkbox', 'radio', 'switch', 'option'])

function isClickable(element) {
  if (clickableTags.has(element.tagName)) return true
  if (element.hasAttribute('contenteditable') && element.getAttribute('contenteditable') !== 'false') return true
  if (element.hasAttribute('tabindex') && element.getAttribute('tabindex') !== '-1') return true
  const role = element.getAttribute('role')
  return role !== null && clickableRoles.has(role)
}

function isDragRegion(event) {
  for (const node of event.composedPath()) {
    if (!(node instanceof HTMLElement)) continue
    const value = node.getAttribute(dragRegionAttribute)
    if (value === null) {
      // A control keeps its own clicks unless it is marked itself.
      if (isClickable(node)) return false
      continue
    }
    if (value === 'false') return false
    if (value === 'deep') return true
    if (value === '' || value === 'true') return node === event.target
  }
  return false
}

function invokeWindow(command) {
  return window.__NORVA_INTERNALS__.invoke('plugin:window|' + command)
}

// On macOS a double click maximises on mouse up, and only when the pointer
// has not moved since the second mouse down.
let doubleClickX = null
let doubleClickY = null

document.addEventListener('mousedown', (event) => {
  if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2)) return
  if (!isDragRegion(event)) return
  if (event.detail === 2 && osName === 'macos') {
    doubleClickX = event.clientX
    doubleClickY = event.clientY
    return
  }
  event.preventDefault()
  event.stopImmediatePropagation()
  invokeWindow(event.detail === 1 ? 'start_dragging' : 'internal_toggle_maximize')
})

if (osName === 'macos') {
  document.addEventListener('mouseup', (event) => {
    if (event.button !== 0 || event.detail !== 2) return
    if (event.clientX !== doubleClickX || event.clientY !== doubleClickY) return
    if (!isDragRegion(event)) return
    invokeWindow('internal_toggle_maximize')
  })
}
