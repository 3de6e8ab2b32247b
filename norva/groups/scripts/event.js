// Lets the page drop one of its listeners from the registry the shell keeps in the page.
Object.defineProperty(window, '__NORVA_EVENT_PLUGIN_INTERNALS__', {
  value: {
    unregisterListener: __RAW_unregister_listener_function__
  }
})
