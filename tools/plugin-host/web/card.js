// One time card as the page shows it: its name, cameras, week and buttons.
// Painting changes the card in place; saving and the rest go through the
// actions the page hands in: save(id, newName?), discard(id), remove(id),
// brush() and the camera choice.

import { element } from './dom.js';
import { WeekGrid, blockText } from './grid.js';
import { notWeekly, paint } from './week.js';

// The time frames as a list in words, for reading rather than looking.
function wordsOf(rectangles) {
  return rectangles.length
    ? element('ul', {}, ...rectangles.map((r) => element('li', {}, blockText(r))))
    : element('p', {}, 'None: no recording.');
}

export function renderCard(card, inForce, actions) {
  const headingId = `card-${card.id}-name`;
  const detail = element('p', { class: 'cell-detail', 'aria-hidden': 'true' }, 'Point at or move to a quarter hour to read it.');
  const grid = new WeekGrid(`Week of ${card.name}`, (block) => {
    if (!card.readable) return;
    card.rectangles = paint(card.rectangles, block, actions.brush());
    card.dirty = true;
    grid.render(card.rectangles);
    inWords.querySelector('ul, p').replaceWith(wordsOf(card.rectangles));
    markDirty(article, card);
  }, (text) => { detail.textContent = text; });
  grid.render(card.rectangles);

  const cameraList = card.cameras.length
    ? element('ul', { class: 'cameras' }, ...card.cameras.map((camera) => actions.choice.checkbox(card.id, camera)))
    : element('p', { class: 'empty' }, 'No cameras.');

  const others = notWeekly(card.rectangles);
  const notWeeklyList = others.length
    ? element('div', { class: 'not-weekly' }, element('h3', {}, 'Not repeating weekly'),
      element('ul', {}, ...others.map((r) => element('li', {}, blockText(r)))))
    : null;
  const inWords = element('details', { class: 'in-words' }, element('summary', {}, 'Time frames in words'),
    wordsOf(card.rectangles));

  const save = element('button', { type: 'button', class: 'save', onclick: () => actions.save(card.id) }, 'Save');
  const discard = element('button', { type: 'button', class: 'discard', onclick: () => actions.discard(card.id) }, 'Discard changes');
  const renameForm = element('form', { class: 'rename row-form', hidden: true });
  const nameInput = element('input', { id: `rename-${card.id}`, required: true, autocomplete: 'off', value: card.pendingName ?? card.name });
  renameForm.append(element('label', { for: nameInput.id }, 'New name'), nameInput,
    element('button', { type: 'submit' }, 'Save name'),
    element('button', { type: 'button', onclick: () => { renameForm.hidden = true; renameButton.focus(); } }, 'Cancel'));
  renameForm.addEventListener('submit', (e) => {
    e.preventDefault();
    actions.save(card.id, nameInput.value.trim());
  });
  const renameButton = element('button', { type: 'button', onclick: () => { renameForm.hidden = false; nameInput.focus(); } }, 'Rename');
  const deleteButton = element('button', { type: 'button', class: 'danger' }, 'Delete');
  deleteButton.addEventListener('click', () => {
    if (deleteButton.dataset.armed === 'true') {
      actions.remove(card.id);
      return;
    }
    deleteButton.dataset.armed = 'true';
    deleteButton.textContent = `Delete “${card.name}” for good`;
    setTimeout(() => {
      deleteButton.dataset.armed = 'false';
      deleteButton.textContent = 'Delete';
    }, 6000);
  });

  const article = element('article', { class: 'card', 'aria-labelledby': headingId, dataset: { id: card.id } },
    element('header', { class: 'card-head' },
      element('h2', { id: headingId, tabindex: '-1' }, card.name || '(no name)'),
      element('p', { class: 'meta' }, `Time card ${card.id}, revision ${card.revision}`),
      inForce ? element('p', { class: 'badge' }, 'In force') : null),
    element('div', { class: 'card-cameras' }, element('h3', {}, 'Cameras'), cameraList),
    card.readable ? null : element('p', { class: 'warning' }, 'Its time frames could not be read, so it cannot be painted here.'),
    element('div', { class: 'week-scroll' }, grid.element),
    detail,
    notWeeklyList,
    inWords,
    element('p', { class: 'unsaved', hidden: true }, 'Unsaved changes'),
    element('div', { class: 'actions' }, save, discard, renameButton, deleteButton),
    renameForm);
  markDirty(article, card);
  return { article, grid };
}

function markDirty(article, card) {
  article.classList.toggle('dirty', card.dirty);
  article.querySelector('.unsaved').hidden = !card.dirty;
  article.querySelector('.save').disabled = !card.dirty;
  article.querySelector('.discard').disabled = !card.dirty;
}
