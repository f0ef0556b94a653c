// The status line (what just happened) and the alert (what went wrong, with
// the choices the user has), both read out by assistive technology.

import { $, element } from './dom.js';

export function say(text) {
  $('status').textContent = text;
}

export function clearAlert() {
  $('alert').hidden = true;
  $('alert-text').textContent = '';
  $('alert-actions').replaceChildren();
}

// actions: [label, function] pairs offered as buttons beside the message.
export function alertUser(text, actions = []) {
  $('alert-text').textContent = text;
  $('alert-actions').replaceChildren(...[...actions, ['Close', () => {}]].map(([label, act]) =>
    element('button', { type: 'button', onclick: () => { clearAlert(); act(); } }, label)));
  $('alert').hidden = false;
  say('');
}
