// The path separator and list delimiter of the platform, for the page's path helpers.
Object.defineProperty(window.__NORVA_INTERNALS__.plugins, 'path', {
  value: {
    sep: __TEMPLATE_sep__,
    delimiter: __TEMPLATE_delimiter__
  }
})
