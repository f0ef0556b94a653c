// The page's week model without a browser: painting keeps the server's own
// numbers wherever it does not cut, and cells say what the seconds say.
import assert from 'node:assert/strict';
import test from 'node:test';
import { blockOf, cellsOf, paint, parseDocument, toDocument } from '../../tools/plugin-host/web/week.js';

const odd = { Bottom: 8.33333, Left: 0, RecordingMode: 'Event', Right: 1, Top: 0.333333, triggerEvents: { motion: true } };
const office = { Bottom: 17, Left: 0, RecordingMode: 'Continuous', Right: 5, Top: 9 };
const placeholder = { Bottom: -1, Left: -1, RecordingMode: 'Event', Right: -1, Top: -1 };
const continuous = { mode: 'Continuous', triggers: new Set() };
const nothing = { mode: null, triggers: new Set() };

const paintRows = [
  {
    name: 'a gap in an odd block keeps its odd edges and triggers',
    before: [odd], block: blockOf(0, 16, 0, 20), brush: nothing,
    after: [{ ...odd, Bottom: 4 }, { ...odd, Top: 5.25 }],
  },
  {
    name: 'a block inside a day run splits the run and keeps the hours outside it',
    before: [office], block: blockOf(2, 36, 2, 39), brush: nothing,
    after: [{ ...office, Right: 2 }, { ...office, Left: 3 }, { ...office, Left: 2, Right: 3, Top: 10 }],
  },
  {
    name: 'strokes of one brush that meet become one rectangle',
    before: [], block: blockOf(1, 8, 3, 11), brush: continuous, then: blockOf(1, 12, 3, 15),
    after: [{ Bottom: 4, Left: 1, RecordingMode: 'Continuous', Right: 4, Top: 2 }],
  },
  {
    name: 'an event block states every trigger, on or off',
    before: [], block: blockOf(6, 0, 6, 0), brush: { mode: 'Event', triggers: new Set(['pir']) },
    check: (after) => {
      assert.equal(Object.keys(after[0].triggerEvents).length, 34);
      assert.deepEqual(Object.entries(after[0].triggerEvents).filter(([, on]) => on), [['pir', true]]);
    },
  },
  {
    name: 'frames that do not repeat weekly and entries that are no rectangle stay where they were',
    before: [placeholder, null, office], block: blockOf(0, 0, 6, 95), brush: nothing,
    after: [placeholder, null],
  },
];

for (const row of paintRows) {
  test(`paint: ${row.name}`, () => {
    let after = paint(row.before, row.block, row.brush);
    if (row.then) after = paint(after, row.then, row.brush);
    if (row.after) assert.deepEqual(after, row.after);
    if (row.check) row.check(after);
  });
}

const cellRows = [
  { name: 'a block from 00:20 is partial in its first quarter', rectangles: [odd], day: 0, quarter: 1, modes: ['Event'], partial: true },
  { name: 'whole quarters inside it are full', rectangles: [odd], day: 0, quarter: 2, modes: ['Event'], partial: false },
  { name: 'the day after its run is empty', rectangles: [odd], day: 1, quarter: 2, modes: [], partial: false },
  { name: 'a block ending a second before midnight leaves its last quarter partial',
    rectangles: [{ ...office, Top: 22.2222, Bottom: 23.9997 }], day: 4, quarter: 95, modes: ['Continuous'], partial: true },
  { name: 'two modes in a quarter are both there',
    rectangles: [odd, { ...office, Top: 8, Bottom: 10.0003 }], day: 0, quarter: 33, modes: ['Event', 'Continuous'], partial: false },
];

for (const row of cellRows) {
  test(`cells: ${row.name}`, () => {
    const cell = cellsOf(row.rectangles)[row.day][row.quarter];
    assert.deepEqual(cell.modes, row.modes);
    assert.equal(cell.partial, row.partial);
  });
}

test('a document the server wrote comes back as the same text', () => {
  const text = '{"Rectangles":[{"Bottom":23.9997,"Left":6,"RecordingMode":"Continuous","Right":7,"Top":0.333333},'
    + '{"Bottom":-1,"Left":-1,"RecordingMode":"Event","Right":-1,"Top":-1}]}';
  assert.equal(toDocument(parseDocument(text)), text);
});
