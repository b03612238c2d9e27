// @ts-check
// The words of the bar beside the grid that shows how far the run has read
// its game file: the share read, of how much, in how long. The bar follows
// the bytes the program has taken from the file (run_host.mjs sends them
// as it reads); the grid's own progress lines count lines.

/**
 * @param {number} bytes a size
 * @returns {string}
 */
export function sizeText(bytes) {
  if (bytes < 1024) return `${bytes} bytes`;
  const units = ['KiB', 'MiB', 'GiB', 'TiB'];
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    ++unit;
  }
  return `${value.toLocaleString('en', { maximumFractionDigits: 1, minimumFractionDigits: 1 })} ${units[unit]}`;
}

/**
 * The share of the file read, 0 to 1. A file read with its LF line ends as
 * CR LF gives the program more bytes than it holds: the share stops at 1.
 * @param {number} read
 * @param {number} size
 */
export function shareRead(read, size) {
  return size > 0 ? Math.min(1, read / size) : 1;
}

/**
 * @param {number} read the bytes the program has read
 * @param {number | null} size the file's; null when not known (the content of a gzip file)
 * @param {number} ms since the run began
 * @returns {string}
 */
export function progressText(read, size, ms) {
  const seconds = (ms / 1000).toLocaleString('en', { maximumFractionDigits: 1, minimumFractionDigits: 1 });
  if (size === null) return `${sizeText(read)} read, ${seconds} s`;
  const percent = Math.floor(shareRead(read, size) * 100);
  return `${percent} % of ${sizeText(size)} read, ${seconds} s`;
}
