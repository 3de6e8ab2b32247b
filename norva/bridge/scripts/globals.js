Object.defineProperty(window, 'isNorva', { value: true })
if (!('__NORVA_INTERNALS__' in window)) {
  Object.defineProperty(window, '__NORVA_INTERNALS__', { value: { plugins: {} } })
}
