;(function () {
  const processIpcMessage = __RAW_process_ipc_message_fn__
  const osName = __TEMPLATE_os_name__
  const fetchChannelDataCommand = __TEMPLATE_fetch_channel_data_command__
  // Outside sendIpcMessage, so that the function's source never shows the key.
  const invokeKey = __TEMPLATE_invoke_key__
  // One way: once the custom scheme failed, the page keeps the fallback.
  let customProtocolIpcFailed = false

  // The answer's body, read as its content type says.
  function readBody(response) {
    const contentType = (response.headers.get('Content-Type') || '').split(',')[0]
    if (contentType === 'application/json') return response.json()
    if (contentType === 'text/plain') return response.text()
    return response.arrayBuffer()
  }

  // A page sends the same command again and again: its address is built once.
  let lastCmd
  let lastUrl

  function commandUrl(cmd) {
    const convert = window.__NORVA_INTERNALS__.convertFileSrc
    if (typeof cmd !== 'string') return convert(cmd, 'ipc')
    if (cmd !== lastCmd) {
      lastUrl = convert(cmd, 'ipc')
      lastCmd = cmd
    }
    return lastUrl
  }

  function sendIpcMessage(message) {
    const { cmd, callback, error, payload, options } = message
    // On android only the channel fetch, which sends no body, goes over the scheme.
    const schemeAllowed = osName !== 'android' || cmd === fetchChannelDataCommand
    if (!customProtocolIpcFailed && schemeAllowed) {
      let processed
      try {
        processed = processIpcMessage(payload)
      } catch (failure) {
        // A payload that cannot be sent faithfully is not sent at all.
        window.__NORVA_INTERNALS__.runCallback(error, failure)
        return
      }
      const { contentType, data } = processed
      const extraHeaders = options && options.headers
      let headers
      if (extraHeaders) {
        headers = new Headers(extraHeaders)
        headers.set('Content-Type', contentType)
        headers.set('Norva-Callback', callback)
        headers.set('Norva-Error', error)
        headers.set('Norva-Invoke-Key', invokeKey)
      } else {
        // The same request as from a Headers object, for a good deal less:
        // fetch reads a plain record faster than it copies a Headers object.
        headers = {
          'Content-Type': contentType,
          'Norva-Callback': String(callback),
          'Norva-Error': String(error),
          'Norva-Invoke-Key': invokeKey,
        }
      }
      let target
      fetch(commandUrl(cmd), { method: 'POST', body: data, headers })
        .then((response) => {
          target = response.headers.get('Norva-Response') === 'ok' ? callback : error
          return readBody(response)
        })
        .then(
          (data) => {
            window.__NORVA_INTERNALS__.runCallback(target, data)
          },
          (failure) => {
            console.warn('IPC custom protocol failed, Norva will now use the postMessage interface instead', failure)
            customProtocolIpcFailed = true
            sendIpcMessage(message)
          },
        )
    } else {
      const { data } = processIpcMessage({
        cmd,
        callback,
        error,
        options: { ...options, customProtocolIpcBlocked: customProtocolIpcFailed },
        payload,
        __NORVA_INVOKE_KEY__: invokeKey,
      })
      try {
        window.ipc.postMessage(data)
      } catch (refusal) {
        // The entry point refuses a message it will not send (one above the
        // size limit): the call fails with its reason, as over the scheme.
        window.__NORVA_INTERNALS__.runCallback(error, String((refusal && refusal.message) || refusal))
      }
    }
  }

  Object.defineProperty(window.__NORVA_INTERNALS__, 'postMessage', { value: sendIpcMessage })
})()
