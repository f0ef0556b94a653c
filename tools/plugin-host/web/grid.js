// One time card's week drawn as 7 day columns of 96 quarter-hour cells, and
// the painting of blocks of cells with the mouse or the keyboard.

import { element } from './dom.js';
import { DAYS, QUARTERS, activeTriggers, blockOf, cellsOf } from './week.js';
import { DAY_NAMES, DAY_SHORT, TRIGGER_LABELS, hourTime, modeLabel, quarterTime } from './labels.js';

function modeClass(mode) {
  if (mode === 'Continuous') return 'm-continuous';
  if (mode === 'Event') return 'm-event';
  return 'm-other';
}

function rectangleText(r) {
  const triggers = activeTriggers(r).map((k) => TRIGGER_LABELS[k]);
  const what = r.RecordingMode === 'Event'
    ? `Event on ${triggers.length ? triggers.join(', ') : 'no trigger'}`
    : modeLabel(r.RecordingMode);
  return `${what} (${hourTime(r.Top)}–${hourTime(r.Bottom)})`;
}

function dayName(day) {
  return DAY_NAMES[day] ?? `day ${day + 1}`;
}

// One rectangle in words: its days, mode, triggers and hours.
export function blockText(r) {
  if (r === null || typeof r !== 'object') return 'an entry that is no time frame (kept as it is)';
  if (!(r.Left >= 0 && r.Right >= 0 && r.Top >= 0 && r.Bottom >= 0))
    return `${modeLabel(String(r.RecordingMode))}, not repeating weekly (kept as it is)`;
  const days = r.Right - r.Left === 1 ? dayName(r.Left) : `${dayName(r.Left)} to ${dayName(r.Right - 1)}`;
  return `${days}: ${rectangleText(r)}`;
}

export function cellText(day, quarter, cell) {
  const when = `${DAY_NAMES[day]} ${quarterTime(quarter)}–${quarterTime(quarter + 1)}`;
  if (cell.rectangles.length === 0) return `${when}: no recording`;
  const parts = [...new Set(cell.rectangles.map(rectangleText))];
  const overlap = cell.modes.length > 1 ? 'overlapping: ' : '';
  const partly = cell.partial ? ' for part of the quarter' : '';
  return `${when}: ${overlap}${parts.join('; ')}${partly}`;
}

// One element of the grid: its role, class, place (CSS grid row and column,
// where it has one) and text.
function gridPart(role, className, gridRow, gridColumn, text) {
  const part = element('div', { role, class: className }, text);
  if (gridRow) part.style.gridRow = gridRow;
  if (gridColumn) part.style.gridColumn = gridColumn;
  return part;
}

export class WeekGrid {
  // label names the grid for assistive technology; onPaint(block) is called
  // with the block the user painted; onDescribe(text) with the cell in view.
  constructor(label, onPaint, onDescribe) {
    this.onPaint = onPaint;
    this.onDescribe = onDescribe;
    this.focus = { day: 0, quarter: 32 };
    this.anchor = { ...this.focus };
    this.dragging = false;
    this.element = document.createElement('div');
    this.element.className = 'week';
    this.element.setAttribute('role', 'grid');
    this.element.setAttribute('aria-label', label);
    this.element.setAttribute('aria-rowcount', String(QUARTERS + 1));
    this.element.setAttribute('aria-colcount', String(DAYS + 1));
    this.build();
    this.element.addEventListener('keydown', (e) => this.key(e));
    this.element.addEventListener('pointerdown', (e) => this.pointerDown(e));
    this.element.addEventListener('pointermove', (e) => this.pointerMove(e));
    this.element.addEventListener('pointerover', (e) => this.describeTarget(e.target));
    this.element.addEventListener('focusin', (e) => this.describeTarget(e.target));
    this.pointerUpHandler = (e) => this.pointerUp(e);
  }

  build() {
    const header = gridPart('row', 'row');
    header.append(gridPart('columnheader', 'corner', '1', '1', 'Time'));
    for (let day = 0; day < DAYS; ++day) {
      const head = gridPart('columnheader', 'day', '1', String(day + 2), DAY_SHORT[day]);
      head.title = DAY_NAMES[day];
      header.append(head);
    }
    this.element.append(header);

    this.cells = Array.from({ length: DAYS }, () => []);
    for (let q = 0; q < QUARTERS; ++q) {
      const row = gridPart('row', 'row');
      row.setAttribute('aria-rowindex', String(q + 2));
      if (q % 4 === 0) row.append(gridPart('rowheader', 'hour', `${q + 2} / span 4`, '1', quarterTime(q)));
      for (let day = 0; day < DAYS; ++day) {
        const cell = gridPart('gridcell', 'cell', String(q + 2), String(day + 2));
        if (q % 4 === 0) cell.classList.add('hour-start');
        cell.dataset.day = String(day);
        cell.dataset.quarter = String(q);
        cell.tabIndex = -1;
        row.append(cell);
        this.cells[day].push(cell);
      }
      this.element.append(row);
    }
    this.cellAt(this.focus).tabIndex = 0;
  }

  cellAt(place) {
    return this.cells[place.day][place.quarter];
  }

  // Draws the rectangles: each cell's mode, overlap and part-hour coverage,
  // said in its title and accessible name.
  render(rectangles) {
    const cells = cellsOf(rectangles);
    this.texts = [];
    for (let day = 0; day < DAYS; ++day) {
      const texts = [];
      for (let q = 0; q < QUARTERS; ++q) {
        const cell = cells[day][q];
        const element = this.cells[day][q];
        element.classList.remove('m-continuous', 'm-event', 'm-other', 'm-mixed', 'partial');
        if (cell.modes.length === 0) {
          element.dataset.state = 'off';
          delete element.dataset.mode;
        } else if (cell.modes.length === 1) {
          element.dataset.state = 'one';
          element.dataset.mode = cell.modes[0];
          element.classList.add(modeClass(cell.modes[0]));
        } else {
          element.dataset.state = 'mixed';
          delete element.dataset.mode;
          element.classList.add('m-mixed');
        }
        if (cell.partial) element.classList.add('partial');
        element.dataset.partial = String(cell.partial);
        const text = cellText(day, q, cell);
        element.title = text;
        element.setAttribute('aria-label', text);
        texts.push(text);
      }
      this.texts.push(texts);
    }
    this.showSelection();
    if (this.element.contains(document.activeElement)) this.describeTarget(document.activeElement);
  }

  block() {
    return blockOf(this.anchor.day, this.anchor.quarter, this.focus.day, this.focus.quarter);
  }

  showSelection() {
    const b = this.block();
    const selecting = b.Right - b.Left > 1 || b.Bottom - b.Top > 0.25 || this.dragging;
    for (let day = 0; day < DAYS; ++day) {
      for (let q = 0; q < QUARTERS; ++q) {
        const inside = selecting && day >= b.Left && day < b.Right && q >= b.Top * 4 && q < b.Bottom * 4;
        this.cells[day][q].classList.toggle('selected', inside);
        this.cells[day][q].setAttribute('aria-selected', String(inside));
      }
    }
  }

  moveFocus(place, extend) {
    this.cellAt(this.focus).tabIndex = -1;
    this.focus = place;
    if (!extend) this.anchor = { ...place };
    const cell = this.cellAt(place);
    cell.tabIndex = 0;
    cell.focus();
    this.showSelection();
  }

  paintSelection() {
    const block = this.block();
    this.anchor = { ...this.focus };
    this.onPaint(block);
  }

  key(e) {
    const steps = {
      ArrowUp: [0, -1], ArrowDown: [0, 1], ArrowLeft: [-1, 0], ArrowRight: [1, 0], PageUp: [0, -4], PageDown: [0, 4],
    };
    if (e.key in steps) {
      const [dx, dy] = steps[e.key];
      const day = Math.min(DAYS - 1, Math.max(0, this.focus.day + dx));
      const quarter = Math.min(QUARTERS - 1, Math.max(0, this.focus.quarter + dy));
      this.moveFocus({ day, quarter }, e.shiftKey);
    } else if (e.key === 'Home' || e.key === 'End') {
      this.moveFocus({ day: this.focus.day, quarter: e.key === 'Home' ? 0 : QUARTERS - 1 }, e.shiftKey);
    } else if (e.key === ' ' || e.key === 'Enter') {
      this.paintSelection();
    } else if (e.key === 'Escape') {
      this.anchor = { ...this.focus };
      this.showSelection();
    } else {
      return;
    }
    e.preventDefault();
  }

  placeOf(target) {
    const cell = target instanceof Element ? target.closest('.cell') : null;
    if (!cell || !this.element.contains(cell)) return null;
    return { day: Number(cell.dataset.day), quarter: Number(cell.dataset.quarter) };
  }

  pointerDown(e) {
    const place = this.placeOf(e.target);
    if (!place || e.button !== 0) return;
    e.preventDefault();
    this.dragging = true;
    window.addEventListener('pointerup', this.pointerUpHandler);
    window.addEventListener('pointercancel', this.pointerUpHandler);
    this.moveFocus(place, e.shiftKey);
  }

  pointerMove(e) {
    if (!this.dragging) return;
    // Touch pointers stay captured by the first cell: look where the pointer is.
    const place = this.placeOf(document.elementFromPoint(e.clientX, e.clientY));
    if (place && (place.day !== this.focus.day || place.quarter !== this.focus.quarter))
      this.moveFocus(place, true);
  }

  pointerUp(e) {
    window.removeEventListener('pointerup', this.pointerUpHandler);
    window.removeEventListener('pointercancel', this.pointerUpHandler);
    if (!this.dragging) return;
    this.dragging = false;
    if (e.type === 'pointercancel') {
      this.anchor = { ...this.focus };
      this.showSelection();
      return;
    }
    this.paintSelection();
  }

  describeTarget(target) {
    const place = this.placeOf(target);
    if (place && this.texts) this.onDescribe(this.texts[place.day][place.quarter]);
  }
}
