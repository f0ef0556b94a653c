// The cameras the user has chosen for a move or a quick action, each with the
// schedule it was chosen on ('' for one on no schedule), and every camera the
// page has seen, so that one taken off every schedule can be put back.

export function cameraKey(camera) {
  return JSON.stringify([String(camera.Name), String(camera.GrpID)]);
}

export function cameraText(camera) {
  return `${camera.Name} (group ${camera.GrpID})`;
}

let boxes = 0;

export class CameraChoice {
  constructor(onChange) {
    this.onChange = onChange;
    this.seen = new Map();
    this.picked = new Map(); // cardId + key -> { cardId, camera }
  }

  see(camera) {
    if (!this.seen.has(cameraKey(camera))) this.seen.set(cameraKey(camera), camera);
  }

  choose(cardId, camera, on = true) {
    const key = `${cardId}\n${cameraKey(camera)}`;
    if (on) this.picked.set(key, { cardId, camera });
    else this.picked.delete(key);
  }

  chosen() {
    return [...this.picked.values()];
  }

  clear() {
    this.picked.clear();
  }

  // Forgets choices the server no longer holds as they were chosen.
  keepOnly(cards) {
    const held = new Set();
    for (const card of cards) for (const camera of card.cameras) held.add(`${card.id}\n${cameraKey(camera)}`);
    const onAny = new Set(cards.flatMap((c) => c.cameras.map(cameraKey)));
    for (const [key, { cardId, camera }] of this.picked) {
      if (cardId === '' ? onAny.has(cameraKey(camera)) : !held.has(key)) this.picked.delete(key);
    }
  }

  loose(cards) {
    const onAny = new Set(cards.flatMap((c) => c.cameras.map(cameraKey)));
    return [...this.seen.values()].filter((camera) => !onAny.has(cameraKey(camera)));
  }

  // A list item with the camera's box; ticking it adds it to the choice.
  checkbox(cardId, camera) {
    const id = `camera-box-${++boxes}`;
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.id = id;
    box.dataset.camera = String(camera.Name);
    box.checked = this.picked.has(`${cardId}\n${cameraKey(camera)}`);
    box.addEventListener('change', () => {
      this.choose(cardId, camera, box.checked);
      this.onChange();
    });
    const label = document.createElement('label');
    label.htmlFor = id;
    label.textContent = ` ${cameraText(camera)}`;
    label.prepend(box);
    const item = document.createElement('li');
    item.append(label);
    return item;
  }
}
