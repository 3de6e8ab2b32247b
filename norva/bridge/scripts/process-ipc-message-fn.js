(function processIpcMessage(message) {
  if (message instanceof ArrayBuffer || ArrayBuffer.isView(message)) {
    return { contentType: 'application/octet-stream', data: message }
  }
  // A plain Array would reach fetch as its comma-joined text, so it goes as
  // bytes; an element that is no byte value would be silently changed.
  if (Array.isArray(message)) {
    const bad = message.findIndex((b) => !Number.isInteger(b) || b < 0 || b > 255)
    if (bad !== -1) {
      throw new TypeError('an Array payload is sent as bytes and must hold only integers from 0 to 255; element ' +
                          bad + ' is ' + String(message[bad]))
    }
    return { contentType: 'application/octet-stream', data: Uint8Array.from(message) }
  }
  const data = JSON.stringify(message, (_key, value) => {
    if (value instanceof Map) return Object.fromEntries(value.entries())
    if (value instanceof Uint8Array) return Array.from(value)
    if (value instanceof ArrayBuffer) return Array.from(new Uint8Array(value))
    if (value !== null && typeof value === 'object' && '__NORVA_TO_IPC_KEY__' in value) {
      return value['__NORVA_TO_IPC_KEY__']()
    }
    return value
  })
  return { contentType: 'application/json', data }
})
