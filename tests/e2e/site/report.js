// Sends what the page saw back to the fixture server.
window.report = function (kind, data) {
  return fetch('/report', { method: 'POST', body: JSON.stringify(Object.assign({ kind: kind }, data || {})) });
};
window.describe = function (value) {
  if (value instanceof Error) return { error: String(value) };
  return value;
};
