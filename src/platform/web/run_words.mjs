// @ts-check
// The page's own words for what the grid shows in the console's: while the
// failure prompt is up, what it asks, what each of its choices does and
// which keys choose; at the run's end, how it ended (its end, Quit, Alt+C)
// and what it left. The grid keeps the program's own text; these words go
// beside it. The prompt is read from the grid's cells as the program draws
// it: the box's cells have colour 1, the choice taken by Enter colour 2.

/**
 * @typedef {{ lines: string[], choices: string[] }} GridPrompt
 *   lines: the box's text lines (the failure's message), choices: its buttons in order
 * @typedef {{ name: string, crlf: boolean, status: number, screen: string[], listings: string[],
 *   players: number | null }} RunEnd
 *   screen: the grid's rows at the end; listings: the names of the listings left;
 *   players: how many they hold, when known
 */

/** Colours of a cell, as the program paints them (web_terminal.cc). */
const kBoxColour = 1;
const kChoiceColour = 2;

/**
 * The prompt on the grid, or null when there is none.
 * @param {Uint8Array} cells a byte and a colour a cell, row by row
 * @param {number} rows
 * @param {number} cols
 * @returns {GridPrompt | null}
 */
export function promptOnGrid(cells, rows, cols) {
  /** @type {string[]} */
  const lines = [];
  /** @type {string[]} */
  let choices = [];
  for (let r = 0; r < rows; ++r) {
    let text = '';
    let inBox = false;
    let choiceRow = false;
    for (let c = 0; c < cols; ++c) {
      const at = 2 * (r * cols + c);
      const colour = cells[at + 1];
      if (colour !== kBoxColour && colour !== kChoiceColour) continue;
      inBox = true;
      if (colour === kChoiceColour) choiceRow = true;
      const byte = cells[at];
      // The box's lines and corners are bytes beyond ASCII: blanks here.
      text += byte >= 0x20 && byte < 0x7f ? String.fromCharCode(byte) : ' ';
    }
    if (!inBox) continue;
    const words = text.trim();
    if (choiceRow) choices = words.split(/\s+/);
    else if (words) lines.push(words.replace(/\s{3,}/g, '  '));
  }
  return choices.length > 0 ? { lines, choices } : null;
}

/**
 * What Default does after a failure, by the failure's message.
 * @param {string} message
 */
function defaultWords(message) {
  if (message.includes('Data width error')) {
    return /ELO\b/.test(message)
      ? 'Default: the run goes on, the rating that does not fit taken as 0.'
      : 'Default: the run goes on without the number that does not fit.';
  }
  if (message.includes('Create error'))
    return 'Default: the run goes on, this listing shown on the screen only, with no file.';
  if (message.includes('Write error')) {
    return 'Default: the run goes on, the rest of this listing shown on the screen only; its file is removed.';
  }
  if (message.includes('Open error')) return 'Default: the run goes on without the game file: no game is read.';
  if (message.includes('Read error')) return 'Default: the run goes on with the games read so far.';
  return 'Default: the run goes on as if nothing had failed.';
}

/** What each choice does. */
const kChoiceWords = /** @type {Record<string, (message: string) => string>} */ ({
  Quit: () => 'Quit: the run ends now, without the listings not yet written.',
  Retry: () => 'Retry: the program tries again.',
  Default: defaultWords,
});

/**
 * The words beside a prompt: what it asks, each choice, the keys.
 * @param {GridPrompt} prompt
 * @returns {string[]}
 */
export function promptWords(prompt) {
  const message = prompt.lines.join(' ');
  return [
    `The program asks what to do after this failure: ${message}.`,
    ...prompt.choices.map((choice) => (kChoiceWords[choice] ? kChoiceWords[choice](message) : choice)),
    "Choose with the arrow keys or Tab, then Enter; or type a choice's first letter; or click it. Alt+C cancels the run.",
  ];
}

/**
 * The names of listings as a phrase.
 * @param {string[]} names
 */
function listingsLeft(names) {
  if (names.length === 0) return 'No listing was written.';
  const which =
    names.length === 4
      ? 'The four listings were'
      : `${names.length} of the four listings ${names.length === 1 ? 'was' : 'were'}`;
  return `${which} written: ${names.join(', ')}.`;
}

/**
 * The page's words for a run's end.
 * @param {RunEnd} end
 */
export function endWords(end) {
  const run = `The run on ${end.name}${end.crlf ? ', read with CR LF line ends,' : ''}`;
  if (end.screen.some((row) => row.startsWith('Cancelled at:'))) {
    return `${run} was cancelled (Alt+C). ${listingsLeft(end.listings)}`;
  }
  if (end.status !== 0) {
    const quit = end.screen.some((row) => row.startsWith('Called from '));
    return `${run} ${quit ? 'was ended with Quit' : 'stopped before its end'}. ${listingsLeft(end.listings)}`;
  }
  if (end.listings.length === 4 && end.players !== null) {
    return `${run} has ended: ${end.players.toLocaleString('en')} ${end.players === 1 ? 'player' : 'players'} in the four listings.`;
  }
  return `${run} has ended. ${listingsLeft(end.listings)}`;
}
