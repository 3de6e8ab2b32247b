;(function () {
  const osName = __TEMPLATE_os_name__
  const protocolScheme = __TEMPLATE_protocol_scheme__
  const internals = window.__NORVA_INTERNALS__

  function convertFileSrc(filePath, protocol = 'asset') {
    const path = encodeURIComponent(filePath)
    return osName === 'windows' || osName === 'android'
      ? `${protocolScheme}://${protocol}.localhost/${path}`
      : `${protocol}://localhost/${path}`
  }

  const callbacks = new Map()

  // Identifiers are drawn from the random source a batch at a time: one draw
  // per call costs more than the rest of the call's page side.
  const drawn = new Uint32Array(64)
  let unused = 0

  function freshId() {
    let id
    // A pending callback must never be overwritten, however unlikely a repeat.
    do {
      if (unused === 0) {
        window.crypto.getRandomValues(drawn)
        unused = drawn.length
      }
      id = drawn[--unused]
    } while (callbacks.has(id))
    return id
  }

  function transformCallback(callback, once = false) {
    const id = freshId()
    callbacks.set(id, (data) => {
      if (once) unregisterCallback(id)
      return callback && callback(data)
    })
    return id
  }

  function unregisterCallback(id) {
    callbacks.delete(id)
  }

  function runCallback(id, data) {
    const callback = callbacks.get(id)
    if (callback) {
      callback(data)
    } else {
      console.warn('Norva: no callback with id ' + id + '; the page may have reloaded while its request was open')
    }
  }

  // Messages wait here until the routing function exists.
  const waiting = []

  function flushWaiting() {
    if (!internals.ipc) {
      setTimeout(flushWaiting, 50)
      return
    }
    for (const action of waiting.splice(0)) action()
  }

  function whenIpcReady(action) {
    if (internals.ipc && waiting.length === 0) {
      action()
      return
    }
    waiting.push(action)
    if (waiting.length === 1) setTimeout(flushWaiting, 50)
  }

  function invoke(cmd, payload = {}, options) {
    return new Promise((resolve, reject) => {
      const callback = transformCallback((result) => {
        resolve(result)
        unregisterCallback(error)
      }, true)
      const error = transformCallback((failure) => {
        reject(failure)
        unregisterCallback(callback)
      }, true)
      whenIpcReady(() => internals.ipc({ cmd, callback, error, payload, options }))
    })
  }

  Object.defineProperty(internals, 'convertFileSrc', { value: convertFileSrc })
  Object.defineProperty(internals, 'transformCallback', { value: transformCallback })
  Object.defineProperty(internals, 'unregisterCallback', { value: unregisterCallback })
  Object.defineProperty(internals, 'runCallback', { value: runCallback })
  Object.defineProperty(internals, 'callbacks', { value: callbacks })
  Object.defineProperty(internals, 'invoke', { value: invoke })
})()
