// A plain assignment, so the page may still put its own print in place.
window.print = function () {
  return window.__NORVA_INTERNALS__.invoke('plugin:webview|print')
}
