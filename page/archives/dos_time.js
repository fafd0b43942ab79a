// A member's DOS date and time, as archives of every DOS format hold them: two 16-bit fields,
// the date's year counted from 1980, the time's seconds in twos, by the clock of the machine
// that packed it.

// The DOS fields' local time by the browser's clock: for ordering, never written in their place.
export function dosModified({ time, date }) {
  return new Date(1980 + (date >> 9), ((date >> 5) & 15) - 1, date & 31, time >> 11, (time >> 5) & 63, (time & 31) * 2).getTime();
}

// The DOS fields of a time given as [year, month, day, hour, minute, second], its seconds in
// twos, as a DOS archiver would have written it.
export function dosFields([year, month, day, hour, minute, second]) {
  return { time: (hour << 11) | (minute << 5) | (second >> 1), date: ((year - 1980) << 9) | (month << 5) | day };
}
