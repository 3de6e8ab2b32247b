;(function () {
  // Where an isolation frame would live; empty while no such frame exists.
  const isolationOrigin = __TEMPLATE_isolation_origin__
  const internals = window.__NORVA_INTERNALS__

  Object.defineProperty(internals, 'ipc', {
    value: Object.freeze(function ipc(message) {
      const pattern = internals.__NORVA_PATTERN__.pattern
      if (pattern === 'brownfield') {
        internals.postMessage(message)
        return
      }
      const reason = 'Norva: no route for the bridge pattern "' + pattern + '"' +
        (isolationOrigin ? ' to ' + isolationOrigin : '')
      console.error(reason)
      internals.runCallback(message.error, reason)
    }),
  })
})()
