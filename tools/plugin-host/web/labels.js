// What the page calls days, times, modes and triggers.

// Day 1 of a time card is the first weekday: the server's week starts on Monday.
export const DAY_NAMES = ['Monday', 'Tuesday', 'Wednesday', 'Thursday', 'Friday', 'Saturday', 'Sunday'];
export const DAY_SHORT = ['Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat', 'Sun'];

// The triggers offered first; the rest sit behind "More triggers".
export const COMMON_TRIGGERS = [
  'motion', 'pir', 'tampering', 'pptz', 'lineDetection', 'fieldDetection', 'loitering',
  'crowdDetection', 'missingObject', 'abandonObject', 'faceDetection',
];
export const INPUT_TRIGGERS = [
  'di', 'traditional', 'recordingStateTrigger', 'recordingStateNormal', 'activatedToNormal', 'normalToActivated',
];

export const TRIGGER_LABELS = {
  motion: 'Motion',
  pir: 'PIR sensor',
  tampering: 'Tampering',
  pptz: 'PTZ trigger',
  lineDetection: 'Line crossing',
  fieldDetection: 'Field intrusion',
  loitering: 'Loitering',
  crowdDetection: 'Crowd',
  missingObject: 'Missing object',
  abandonObject: 'Abandoned object',
  faceDetection: 'Face',
  zoneDetection: 'Zone',
  smartTracking: 'Smart tracking',
  runningDetection: 'Running',
  parkingViolationDetection: 'Parking violation',
  restrictedZoneDetection: 'Restricted zone',
  temperatureThresholdWarning: 'Temperature threshold warning',
  temperatureThresholdAlarm: 'Temperature threshold alarm',
  temperatureDifferenceWarning: 'Temperature difference warning',
  temperatureDifferenceAlarm: 'Temperature difference alarm',
  temperatureRiseWarning: 'Temperature rise warning',
  temperatureRiseAlarm: 'Temperature rise alarm',
  temperatureSectionAlarm: 'Temperature section alarm',
  thermalIntrusion: 'Thermal intrusion',
  thermalMultiLoitering: 'Thermal loitering',
  fireSpotDetection: 'Fire spot',
  smokerDetection: 'Smoker',
  smokeAndFlameDetection: 'Smoke and flame',
  di: 'Digital input',
  traditional: 'Digital input: record by state',
  recordingStateTrigger: 'Digital input: in trigger state',
  recordingStateNormal: 'Digital input: in normal state',
  activatedToNormal: 'Digital input: activated to normal',
  normalToActivated: 'Digital input: normal to activated',
};

export function modeLabel(mode) {
  if (mode === 'Continuous') return 'Continuous';
  if (mode === 'Event') return 'Event';
  return mode === '' ? '(no mode)' : `mode “${mode}”`;
}

// 0 to 96 quarters as HH:MM.
export function quarterTime(quarter) {
  const minutes = quarter * 15;
  return `${String(Math.floor(minutes / 60)).padStart(2, '0')}:${String(minutes % 60).padStart(2, '0')}`;
}

// Hours as the server holds them (whole seconds) as HH:MM or HH:MM:SS.
export function hourTime(hours) {
  const seconds = Math.round(hours * 3600);
  const hh = String(Math.floor(seconds / 3600)).padStart(2, '0');
  const mm = String(Math.floor((seconds % 3600) / 60)).padStart(2, '0');
  const ss = seconds % 60;
  return ss ? `${hh}:${mm}:${String(ss).padStart(2, '0')}` : `${hh}:${mm}`;
}
