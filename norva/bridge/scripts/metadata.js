Object.defineProperty(window.__NORVA_INTERNALS__, 'metadata', { value: __RAW_metadata__ })
