// Requests to plugin-host: one command per call, answered by its reply line.

const TOKEN_KEY = 'plugin-host-token';

// Why a request did not give a "0" reply; the page says it in these words.
export class RequestError extends Error {
  constructor(kind, message) {
    super(message);
    this.kind = kind; // 'refused', 'token', 'gone', 'timeout', 'bad'
  }
}

// The token comes in the URL's fragment, which no request carries; it is
// kept for this tab and taken out of the address bar so that it does not
// stay in the history.
export function takeToken() {
  const match = /(?:^#|&)token=([^&]*)/.exec(window.location.hash);
  if (match) {
    sessionStorage.setItem(TOKEN_KEY, decodeURIComponent(match[1]));
    history.replaceState(null, '', window.location.pathname + window.location.search);
  }
  return sessionStorage.getItem(TOKEN_KEY) || '';
}

export class Api {
  constructor(token) {
    this.token = token;
  }

  // The reply's data when the plug-in answered "0"; a RequestError otherwise.
  async request(command, payload, what) {
    const body = payload === undefined ? { command } : { command, payload };
    let response;
    try {
      response = await fetch('api/v1/request', {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${this.token}` },
        body: JSON.stringify(body),
        cache: 'no-store',
      });
    } catch {
      throw new RequestError('gone',
        `plugin-host is not answering, so ${what} did not happen. Nothing on this page is lost; try again when it runs.`);
    }
    if (response.status === 401)
      throw new RequestError('token', 'The access token is wrong or missing: open the URL plugin-host printed.');
    if (response.status === 504)
      throw new RequestError('timeout',
        `The recording server did not answer in time, so ${what} may not have happened. Reload to see what it holds.`);
    let reply = null;
    try {
      reply = await response.json();
    } catch {
      reply = null;
    }
    if (!response.ok || reply === null || typeof reply !== 'object') {
      const detail = reply && typeof reply.error === 'string' ? `: ${reply.error}` : '';
      throw new RequestError('bad', `plugin-host could not take the request for ${what} (HTTP ${response.status}${detail}).`);
    }
    if (reply.code !== '0')
      throw new RequestError('refused', `The server refused ${what}.`);
    return reply.data;
  }
}
