(function processIpcMessage(message) {
  if (message instanceof ArrayBuffer || ArrayBuffer.isView(message)) {
    return { contentType: 'application/octet-stream', data: message }
  }
  // A plain Array would reach fetch as its comma-joined text; send its bytes.
  if (Array.isArray(message)) {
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
