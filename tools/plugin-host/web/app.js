// The schedule editor: reads every time card through plugin-host, draws each
// as a week, and sends what the user paints, moves, creates and deletes.

import { Api, RequestError, takeToken } from './api.js';
import { CameraChoice, cameraKey, cameraText } from './cameras.js';
import { renderCard } from './card.js';
import { $, element } from './dom.js';
import { blockText } from './grid.js';
import { COMMON_TRIGGERS, INPUT_TRIGGERS, TRIGGER_LABELS } from './labels.js';
import { alertUser, clearAlert, say } from './messages.js';
import { TRIGGER_KEYS, parseDocument, toDocument } from './week.js';

const FIXED = {
  continuous: 'KOLT2 Default Continuous Recording',
  event: 'KOLT2 Default Event Recording',
  customise: 'KOLT2 Customize Recording',
};
const DEFAULT_CARD = '1';

const api = new Api(takeToken());

// cards: what the server held at the last read, with the user's unsaved
// painting on top (rectangles, dirty).
const state = { cards: [], busy: false, inForce: null };
const choice = new CameraChoice(() => renderCameraTools());
const grids = new Map(); // card id -> its WeekGrid, as drawn now

// ---- running actions ----

function failed(error) {
  if (!(error instanceof RequestError)) alertUser(`Something went wrong on this page: ${error.message}`);
  else if (error.kind === 'gone' || error.kind === 'timeout') alertUser(error.message, [['Reload', reloadAll]]);
  else alertUser(error.message);
}

// Reads everything again; unsaved painting stays (see reload).
function reloadAll() {
  return run('Reloading', async () => {
    await reload();
    say('Read the schedules again.');
  });
}

// Runs one user action at a time; a second click while one runs is ignored.
async function run(what, action) {
  if (state.busy) return;
  state.busy = true;
  document.body.setAttribute('aria-busy', 'true');
  clearAlert();
  say(`${what}…`);
  try {
    await action();
  } catch (error) {
    failed(error);
  } finally {
    state.busy = false;
    document.body.removeAttribute('aria-busy');
  }
}

// ---- reading ----

function cardFromEntry(entry) {
  const card = {
    id: String(entry.TimeCardID),
    name: String(entry.ScheduleName),
    revision: String(entry.Revision),
    cameras: Array.isArray(entry.CameraList) ? entry.CameraList : [],
    content: String(entry.CustomizeContent),
    readable: true,
    dirty: false,
  };
  try {
    card.rectangles = parseDocument(card.content);
  } catch {
    card.rectangles = [];
    card.readable = false;
  }
  return card;
}

async function readAll() {
  const entries = await api.request('GetAllScheduleRecInfo', undefined, 'reading the schedules');
  if (!Array.isArray(entries)) throw new RequestError('bad', 'plugin-host sent the schedules in a form this page cannot read.');
  return entries.map(cardFromEntry);
}

// Reads everything again. Unsaved painting survives for cards whose revision
// is unchanged, and for cards in `ours` (changed by this page's own camera
// moves, which leave their time frames alone).
async function reload(ours = new Set(), drop = new Set()) {
  const fresh = await readAll();
  const summary = await api.request('GetScheduleRecInfo', undefined, 'reading the schedule in force');
  const before = new Map(state.cards.map((c) => [c.id, c]));
  for (const card of fresh) {
    const old = before.get(card.id);
    if (!old || !old.dirty || drop.has(card.id)) continue;
    if (old.revision === card.revision || ours.has(card.id)) {
      card.rectangles = old.rectangles;
      card.dirty = true;
      if (old.pendingName !== undefined) card.pendingName = old.pendingName;
    } else {
      // Changed elsewhere: the painting stays, on the revision it was made
      // on, so that saving it asks the user first.
      Object.assign(card, { rectangles: old.rectangles, dirty: true, revision: old.revision });
    }
  }
  state.cards = fresh;
  state.inForce = summary;
  for (const card of fresh) for (const camera of card.cameras) choice.see(camera);
  choice.keepOnly(fresh);
  render();
}

// ---- the schedule in force ----

function inForceIds() {
  const type = state.inForce ? Number(state.inForce.RecScheduleType) : 5;
  const byName = (name) => state.cards.filter((c) => c.name === name).map((c) => c.id);
  if (type === 0) return byName(FIXED.continuous);
  if (type === 1) return byName(FIXED.event);
  if (type === 2) return byName(FIXED.customise);
  if (type === 4) return state.cards.filter((c) => c.id !== DEFAULT_CARD && c.cameras.length > 0).map((c) => c.id);
  return [];
}

function inForceText() {
  if (!state.inForce) return '';
  const type = Number(state.inForce.RecScheduleType);
  const names = inForceIds().map((id) => `“${state.cards.find((c) => c.id === id).name}”`);
  if (type === 0) return 'In force: the default continuous schedule.';
  if (type === 1) return 'In force: the default event schedule.';
  if (type === 2) {
    let rectangles = [];
    try {
      rectangles = parseDocument(String(state.inForce.CustomizeContent));
    } catch {
      rectangles = [];
    }
    return `In force: the customised schedule (${rectangles.map(blockText).join('; ') || 'no recording'}).`;
  }
  if (type === 4 && names.length === 1) return `In force: the schedule ${names[0]}.`;
  if (type === 4) return `In force: several schedules at once${names.length ? ` (${names.join(', ')})` : ''}.`;
  return 'In force: no schedule — no camera records by a schedule beside the server’s default one.';
}

// ---- drawing ----

function brush() {
  const mode = document.querySelector('input[name="brush"]:checked').value;
  const triggers = new Set([...document.querySelectorAll('#triggers input:checked')].map((i) => i.value));
  return { mode: mode || null, triggers };
}

function scheduleOptions(select, preferred) {
  const current = select.value;
  select.replaceChildren(...state.cards.map((c) =>
    element('option', { value: c.id }, `${c.name || '(no name)'} (${c.id})`)));
  const wanted = state.cards.some((c) => c.id === current) ? current : preferred;
  if (wanted !== undefined) select.value = wanted;
}

function renderCameraTools() {
  const chosen = choice.chosen();
  $('chosen').textContent = chosen.length
    ? `Chosen: ${chosen.map((c) => cameraText(c.camera)).join(', ')}.`
    : 'Choose cameras on the schedules with their boxes.';
  for (const id of ['move', 'quick-continuous', 'quick-event', 'quick-none', 'quick-customise'])
    $(id).disabled = chosen.length === 0;
  // Rebuilt only when it changes, so that ticking a box keeps its focus.
  const loose = choice.loose(state.cards);
  const names = JSON.stringify(loose.map(cameraKey));
  if ($('loose-list').dataset.cameras !== names) {
    $('loose-list').dataset.cameras = names;
    $('loose-list').replaceChildren(...loose.map((camera) => choice.checkbox('', camera)));
  }
  $('loose').hidden = loose.length === 0;
}

// Where the keyboard was inside a card, to be found again in the card drawn
// anew: the same quarter hour or the same button, else the card's heading.
function focusInCard() {
  const active = document.activeElement;
  const article = active instanceof Element ? active.closest('.card') : null;
  if (!article) return null;
  if (active.matches('.cell')) return { id: article.dataset.id, day: Number(active.dataset.day), quarter: Number(active.dataset.quarter) };
  return { id: article.dataset.id, button: active.matches('button') ? active.textContent : null };
}

function refocus(place) {
  const article = document.querySelector(`.card[data-id="${CSS.escape(place.id)}"]`);
  if (!article) {
    $('cards').focus();
    return;
  }
  if (place.day !== undefined) {
    grids.get(place.id).moveFocus({ day: place.day, quarter: place.quarter }, false);
    return;
  }
  const button = [...article.querySelectorAll('button')].find((b) => b.textContent === place.button && !b.disabled);
  (button ?? article.querySelector('h2')).focus();
}

function render() {
  const focused = document.activeElement && document.activeElement.id;
  const place = focusInCard();
  const inForce = new Set(inForceIds());
  $('in-force').textContent = inForceText();
  grids.clear();
  const actions = { save: saveCard, discard: discardCard, remove: deleteCard, brush, choice };
  $('cards').replaceChildren(...state.cards.map((card) => {
    const { article, grid } = renderCard(card, inForce.has(card.id), actions);
    grids.set(card.id, grid);
    return article;
  }));
  scheduleOptions($('move-target'));
  const customise = state.cards.find((c) => c.name === FIXED.customise) ?? state.cards.find((c) => c.id !== DEFAULT_CARD);
  scheduleOptions($('customise-source'), customise && customise.id);
  renderCameraTools();
  if (place) refocus(place);
  else if (focused && $(focused)) $(focused).focus();
}

// ---- changes ----

function cardById(id) {
  return state.cards.find((c) => c.id === id);
}

// Saves a card's painting (and a new name): the card is read again first so
// that a change made elsewhere since this page read it is not overwritten
// unasked. The update names the cameras the card holds now, since it
// replaces the whole list.
function saveCard(id, newName) {
  return run('Saving', async () => {
    const card = cardById(id);
    const name = newName ?? card.pendingName ?? card.name;
    const server = (await readAll()).find((c) => c.id === id);
    if (!server) {
      if (newName !== undefined) card.pendingName = newName;
      alertUser(`“${card.name}” was deleted elsewhere after this page read it, so it was not saved. Your painting stays here until you reload.`,
        [['Reload', () => run('Reloading', () => reload(new Set(), new Set([id])))]]);
      return;
    }
    if (server.revision !== card.revision) {
      if (newName !== undefined) card.pendingName = newName;
      alertUser(`“${card.name}” was changed elsewhere after this page read it (revision ${card.revision}, now ${server.revision}). ` +
        'Nothing was saved and your painting is still here. Reload to see the other change (your painting of this schedule is then dropped), or save yours over it.',
      [['Reload', () => run('Reloading', () => reload(new Set(), new Set([id])))],
        ['Save mine over it', () => { card.revision = server.revision; saveCard(id, newName); }]]);
      return;
    }
    const payload = {
      TimeCardID: id,
      ScheduleName: name,
      // Unpainted, the content goes back as the server wrote it.
      timeframes: card.dirty ? toDocument(card.rectangles) : card.content,
      camRecGroupList: server.cameras,
    };
    await api.request('UpdateSchedule', payload, `the change to “${card.name}”`);
    card.dirty = false;
    card.pendingName = undefined;
    await reload();
    say(`Saved “${name}”.`);
  });
}

function discardCard(id) {
  const card = cardById(id);
  card.dirty = false;
  card.pendingName = undefined;
  return run('Reloading', async () => {
    await reload(new Set(), new Set([id]));
    say(`Dropped the unsaved changes to “${card.name}”.`);
  });
}

function deleteCard(id) {
  return run('Deleting', async () => {
    const card = cardById(id);
    await api.request('DelSchedule', { TimeCardID: id }, `deleting “${card.name}”`);
    await reload(new Set(), new Set([id]));
    say(`Deleted “${card.name}”.`);
  });
}

function createCard(name) {
  return run('Creating', async () => {
    const id = await api.request('AddSchedule', { ScheduleName: name, timeframes: toDocument([]) }, `creating “${name}”`);
    await reload();
    $('create-name').value = '';
    say(`Created “${name}” (time card ${id}). Paint its week and save it.`);
    const article = document.querySelector(`.card[data-id="${CSS.escape(String(id))}"]`);
    if (article) article.scrollIntoView({ block: 'nearest' });
  });
}

// Moves the chosen cameras: each is taken off the card it was chosen on
// and put on the target, in one request.
function moveCameras() {
  const target = $('move-target').value;
  const chosen = choice.chosen();
  return run('Moving cameras', async () => {
    const removals = new Map();
    for (const { cardId, camera } of chosen) {
      if (cardId === '' || cardId === target) continue;
      if (!removals.has(cardId)) removals.set(cardId, []);
      removals.get(cardId).push(camera);
    }
    const onTarget = new Set(cardById(target).cameras.map(cameraKey));
    const added = unique(chosen.map((c) => c.camera)).filter((c) => !onTarget.has(cameraKey(c)));
    const payload = {
      scheduleRmvCam: [...removals].map(([scheduleID, camIDList]) => ({ scheduleID, camIDList })),
      scheduleAddCam: added.length ? [{ scheduleID: target, camIDList: added }] : [],
    };
    const name = cardById(target).name;
    await api.request('UpdateCamRecSchedule', payload, `moving the cameras to “${name}”`);
    choice.clear();
    await reload(new Set([target, ...removals.keys()]));
    say(`Moved ${chosen.length === 1 ? 'the camera' : 'the cameras'} to “${name}”.`);
  });
}

function unique(cameras) {
  const seen = new Map();
  for (const camera of cameras) if (!seen.has(cameraKey(camera))) seen.set(cameraKey(camera), camera);
  return [...seen.values()];
}

function quickAction(command, what, fixedName, withTimeframes) {
  const chosen = choice.chosen();
  const cameras = unique(chosen.map((c) => c.camera)).map((c) => ({ Name: c.Name, GrpID: c.GrpID }));
  return run(what, async () => {
    const payload = { camRecGroupList: cameras };
    if (withTimeframes) {
      const source = cardById($('customise-source').value);
      payload.timeframes = toDocument(source.rectangles);
    }
    await api.request(command, payload, what.toLowerCase());
    // The cards this command rewrites for the cameras' sake: their new
    // revisions are not someone else's change to unsaved painting.
    const ours = new Set(chosen.map((c) => c.cardId));
    const fixed = state.cards.find((c) => c.name === fixedName);
    if (fixed && !withTimeframes) ours.add(fixed.id);
    if (fixedName === null) {
      const holding = state.cards.filter((c) => c.cameras.length > 0).map((c) => c.id);
      for (const id of holding.length ? holding : [DEFAULT_CARD]) ours.add(id);
    }
    choice.clear();
    await reload(ours);
    say(`${what}: done.`);
  });
}

// ---- the tools ----

function triggerBox(key) {
  const id = `trigger-${key}`;
  return element('label', { for: id }, element('input', { type: 'checkbox', id, value: key }), ` ${TRIGGER_LABELS[key]}`);
}

function buildTools() {
  const more = TRIGGER_KEYS.filter((k) => !COMMON_TRIGGERS.includes(k) && !INPUT_TRIGGERS.includes(k));
  $('common-triggers').append(...COMMON_TRIGGERS.map(triggerBox));
  $('input-triggers').append(...INPUT_TRIGGERS.map(triggerBox));
  $('more-triggers').append(...more.map(triggerBox));
  $('trigger-motion').checked = true;
  for (const radio of document.querySelectorAll('input[name="brush"]'))
    radio.addEventListener('change', () => {
      $('triggers').disabled = brush().mode !== 'Event';
      $('triggers').hidden = brush().mode !== 'Event';
    });

  $('reload').addEventListener('click', reloadAll);
  $('move').addEventListener('click', moveCameras);
  $('quick-continuous').addEventListener('click',
    () => quickAction('DefaultContinousSchedule', 'Default continuous recording', FIXED.continuous, false));
  $('quick-event').addEventListener('click',
    () => quickAction('DefaultEventSchedule', 'Default event recording', FIXED.event, false));
  $('quick-none').addEventListener('click',
    () => quickAction('DefaultNotRecordingSchedule', 'No recording', null, false));
  $('quick-customise').addEventListener('click',
    () => quickAction('CustomizeSchedule', 'Customised recording', FIXED.customise, true));
  $('create').addEventListener('submit', (e) => {
    e.preventDefault();
    const name = $('create-name').value.trim();
    if (name) createCard(name);
  });
  $('add-camera').addEventListener('submit', (e) => {
    e.preventDefault();
    const camera = { GrpID: $('camera-group').value.trim(), Name: $('camera-name').value.trim() };
    if (!camera.Name || !camera.GrpID) return;
    choice.see(camera);
    choice.choose('', camera);
    $('camera-name').value = '';
    renderCameraTools();
  });
}

// Leaving with unsaved painting asks first.
window.addEventListener('beforeunload', (e) => {
  if (state.cards.some((c) => c.dirty)) e.preventDefault();
});

function readSchedules() {
  return run('Reading the schedules', async () => {
    await reload();
    say(`Read ${state.cards.length} schedule${state.cards.length === 1 ? '' : 's'}.`);
  }).then(() => {
    if (!state.inForce) $('in-force').textContent = '';
  });
}

// The URL plugin-host printed, opened in a tab that shows the page already,
// changes only the fragment: the page takes the new token and reads again.
window.addEventListener('hashchange', () => {
  api.token = takeToken();
  readSchedules();
});

buildTools();
readSchedules();

