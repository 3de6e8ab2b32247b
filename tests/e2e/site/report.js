// Sends what the page saw back to the fixture server.
window.report = function (kind, data) {
  // keepalive: a report sent just before the page navigates away still arrives.
  return fetch('/report', { method: 'POST', keepalive: true,
                            body: JSON.stringify(Object.assign({ kind: kind }, data || {})) });
};
