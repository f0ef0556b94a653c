// The week of one time card as rectangles, and the quarter-hour cells drawn
// from them. Rectangles are kept exactly as the server wrote them: painting
// cuts and adds rectangles but never rewrites the numbers of a part it does
// not touch, so a save changes only what was painted.

export const DAYS = 7;
export const QUARTERS = 96;
export const QUARTER_SECONDS = 900;
const DAY_SECONDS = 86400;

// Trigger keys of an event rectangle, in the order the server writes them.
export const TRIGGER_KEYS = [
  'motion', 'pir', 'tampering', 'pptz', 'lineDetection', 'fieldDetection', 'loitering',
  'crowdDetection', 'missingObject', 'abandonObject', 'faceDetection', 'zoneDetection',
  'smartTracking', 'runningDetection', 'parkingViolationDetection', 'restrictedZoneDetection',
  'temperatureThresholdWarning', 'temperatureThresholdAlarm', 'temperatureDifferenceWarning',
  'temperatureDifferenceAlarm', 'temperatureRiseWarning', 'temperatureRiseAlarm',
  'temperatureSectionAlarm', 'thermalIntrusion', 'thermalMultiLoitering', 'fireSpotDetection',
  'smokerDetection', 'smokeAndFlameDetection', 'di', 'traditional', 'recordingStateTrigger',
  'recordingStateNormal', 'activatedToNormal', 'normalToActivated',
];

// The server holds whole seconds and writes hours with six significant
// digits; rounding the hours back gives its seconds exactly.
export function toSeconds(hours) {
  return Math.round(hours * 3600);
}

function isWeekly(r) {
  return Number.isInteger(r.Left) && Number.isInteger(r.Right) &&
    typeof r.Top === 'number' && typeof r.Bottom === 'number' &&
    r.Left >= 0 && r.Right >= 0 && r.Top >= 0 && r.Bottom >= 0;
}

// Rectangles of a schedule content document; throws when it is none.
export function parseDocument(text) {
  const document = JSON.parse(text);
  if (document === null || typeof document !== 'object' || !Array.isArray(document.Rectangles))
    throw new Error('the schedule content is not a list of rectangles');
  return document.Rectangles.map((r) => (r !== null && typeof r === 'object' ? { ...r } : r));
}

export function toDocument(rectangles) {
  return JSON.stringify({ Rectangles: rectangles });
}

// What a rectangle records: its mode, and for events which triggers, every
// key given so that equal styles compare equal however they were written.
export function styleKey(r) {
  if (r.RecordingMode !== 'Event') return JSON.stringify([r.RecordingMode]);
  const triggers = r.triggerEvents && typeof r.triggerEvents === 'object' ? r.triggerEvents : {};
  return JSON.stringify(['Event', TRIGGER_KEYS.filter((k) => triggers[k] === true)]);
}

export function activeTriggers(r) {
  if (r.RecordingMode !== 'Event' || !r.triggerEvents || typeof r.triggerEvents !== 'object')
    return [];
  return TRIGGER_KEYS.filter((k) => r.triggerEvents[k] === true);
}

// The weekly rectangles that reach into a day column, as second spans.
function spansOfDay(rectangles, day) {
  const spans = [];
  for (const r of rectangles) {
    if (r === null || typeof r !== 'object' || !isWeekly(r)) continue;
    if (r.Left <= day && day < r.Right) {
      const begin = Math.max(0, toSeconds(r.Top));
      const end = Math.min(DAY_SECONDS, toSeconds(r.Bottom));
      if (begin < end) spans.push({ begin, end, rectangle: r });
    }
  }
  return spans;
}

// Every cell of the week: cells[day][quarter] = { rectangles, modes, partial }.
// A cell lists the rectangles that reach into it; it is partial when they
// leave part of its quarter hour without recording.
export function cellsOf(rectangles) {
  const cells = [];
  for (let day = 0; day < DAYS; ++day) {
    const spans = spansOfDay(rectangles, day);
    const column = [];
    for (let q = 0; q < QUARTERS; ++q) {
      const from = q * QUARTER_SECONDS;
      const to = from + QUARTER_SECONDS;
      const inside = spans
        .filter((s) => s.begin < to && s.end > from)
        .map((s) => ({ begin: Math.max(s.begin, from), end: Math.min(s.end, to), rectangle: s.rectangle }));
      inside.sort((a, b) => a.begin - b.begin);
      let covered = 0;
      let reach = from;
      for (const s of inside) {
        if (s.end > reach) {
          covered += s.end - Math.max(s.begin, reach);
          reach = s.end;
        }
      }
      const found = inside.map((s) => s.rectangle);
      column.push({
        rectangles: found,
        modes: [...new Set(found.map((r) => r.RecordingMode))],
        partial: found.length > 0 && covered < QUARTER_SECONDS,
      });
    }
    cells.push(column);
  }
  return cells;
}

// The part of r outside the block, as rectangles that keep r's own numbers
// wherever they are not cut.
function cutOut(r, block) {
  const overlapsDays = r.Left < block.Right && block.Left < r.Right;
  const overlapsHours = toSeconds(r.Top) < toSeconds(block.Bottom) &&
    toSeconds(block.Top) < toSeconds(r.Bottom);
  if (!overlapsDays || !overlapsHours) return [r];
  const pieces = [];
  if (r.Left < block.Left) pieces.push({ ...r, Right: block.Left });
  if (block.Right < r.Right) pieces.push({ ...r, Left: block.Right });
  const Left = Math.max(r.Left, block.Left);
  const Right = Math.min(r.Right, block.Right);
  if (toSeconds(r.Top) < toSeconds(block.Top)) pieces.push({ ...r, Left, Right, Bottom: block.Top });
  if (toSeconds(block.Bottom) < toSeconds(r.Bottom)) pieces.push({ ...r, Left, Right, Top: block.Bottom });
  return pieces;
}

// Joins rectangles of one style that meet along a whole edge, so that
// painting a block in strokes does not leave it in pieces.
function merge(rectangles) {
  const list = rectangles.slice();
  let joined = true;
  while (joined) {
    joined = false;
    for (let i = 0; i < list.length && !joined; ++i) {
      const a = list[i];
      if (a === null || typeof a !== 'object' || !isWeekly(a)) continue;
      for (let j = i + 1; j < list.length && !joined; ++j) {
        const b = list[j];
        if (b === null || typeof b !== 'object' || !isWeekly(b) || styleKey(a) !== styleKey(b)) continue;
        const sameDays = a.Left === b.Left && a.Right === b.Right;
        const sameHours = toSeconds(a.Top) === toSeconds(b.Top) && toSeconds(a.Bottom) === toSeconds(b.Bottom);
        let into = null;
        if (sameDays && toSeconds(a.Bottom) === toSeconds(b.Top)) into = { ...a, Bottom: b.Bottom };
        else if (sameDays && toSeconds(b.Bottom) === toSeconds(a.Top)) into = { ...a, Top: b.Top };
        else if (sameHours && a.Right === b.Left) into = { ...a, Right: b.Right };
        else if (sameHours && b.Right === a.Left) into = { ...a, Left: b.Left };
        if (into) {
          list[i] = into;
          list.splice(j, 1);
          joined = true;
        }
      }
    }
  }
  return list;
}

// A block of cells: days first..last (0 to 6) and quarters first..last
// (0 to 95), both inclusive, in any order.
export function blockOf(dayA, quarterA, dayB, quarterB) {
  return {
    Left: Math.min(dayA, dayB),
    Right: Math.max(dayA, dayB) + 1,
    Top: Math.min(quarterA, quarterB) / 4,
    Bottom: (Math.max(quarterA, quarterB) + 1) / 4,
  };
}

// The rectangles after painting the block with a brush: { mode } where mode
// is 'Continuous', 'Event' (with triggers, a set of trigger keys) or null
// for no recording. Rectangles that do not repeat weekly stay as they are.
export function paint(rectangles, block, brush) {
  const result = [];
  for (const r of rectangles) {
    if (r === null || typeof r !== 'object' || !isWeekly(r)) result.push(r);
    else result.push(...cutOut(r, block));
  }
  if (brush.mode) {
    const added = {
      Bottom: block.Bottom, Left: block.Left, RecordingMode: brush.mode, Right: block.Right, Top: block.Top,
    };
    if (brush.mode === 'Event')
      added.triggerEvents = Object.fromEntries(TRIGGER_KEYS.map((k) => [k, brush.triggers.has(k)]));
    result.push(added);
  }
  return merge(result);
}

// The rectangles that do not repeat weekly, listed below a grid.
export function notWeekly(rectangles) {
  return rectangles.filter((r) => r === null || typeof r !== 'object' || !isWeekly(r));
}
