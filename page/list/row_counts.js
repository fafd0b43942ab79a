// What the summary over the list counts, and its "Download all" with it.

// rows: the list's; more: whether files are still to join it. Gives how many rows are of each
// kind ('converted', 'kept', 'failed', 'waiting'), and in all; of those converted, how many
// carry a warning or a notice; and more. An archive opened is not a file of its own, its
// members are.
export function countRows(rows, more) {
  const counts = { total: 0, converted: 0, kept: 0, failed: 0, waiting: 0, warning: 0, notice: 0, more };
  for (const row of rows) {
    if (row.count === 'archive') continue;
    counts[row.count] += 1;
    counts.total += 1;
    if (row.count === 'converted') for (const { kind } of row.marks) counts[kind] += 1;
  }
  return counts;
}
