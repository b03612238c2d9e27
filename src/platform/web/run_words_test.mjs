// @ts-check
// The page's words for the prompt and the run's end: the prompt read from
// the grid's cells, each choice said for each kind of failure, and each way
// a run ends.
import assert from 'node:assert/strict';
import test from 'node:test';

import { endWords, promptOnGrid, promptWords } from './run_words.mjs';

const kRows = 25;
const kCols = 80;

/**
 * A grid with these rows of text, each with its colours (a digit a cell,
 * blank for 0), as the program paints them.
 * @param {[number, string, string][]} painted row, text, colours
 */
function gridOf(painted) {
  const cells = new Uint8Array(kRows * kCols * 2);
  for (let i = 0; i < kRows * kCols; ++i) cells[2 * i] = 32;
  for (const [row, text, colours] of painted) {
    for (let c = 0; c < text.length; ++c) {
      cells[2 * (row * kCols + c)] = text.charCodeAt(c);
      cells[2 * (row * kCols + c) + 1] = colours[c] === ' ' || colours[c] === undefined ? 0 : Number(colours[c]);
    }
  }
  return cells;
}

// The box as the program draws it for a rating too wide, Quit taken by
// Enter; its lines are code page 437's box bytes (0xDA, 0xC4, 0xB3, ...).
const box = (/** @type {string} */ inner) => `\xb3${inner}\xb3`;
const boxColours = (/** @type {number} */ width) => '1'.repeat(width);
const message = '   Error DBFNTX/1021  Data width error: WHITEELO   ';
const buttons = '                  Quit    Default                  ';
const widePrompt = gridOf([
  [2, 'Processing lines: 100000', ''],
  [13, `\xda${'\xc4'.repeat(message.length)}\xbf`, boxColours(message.length + 2)],
  [14, box(message), boxColours(message.length + 2)],
  [15, box(' '.repeat(message.length)), boxColours(message.length + 2)],
  [16, box(buttons), '1'.repeat(18) + '222222' + '1'.repeat(buttons.length + 2 - 24)],
  [17, `\xc0${'\xc4'.repeat(message.length)}\xd9`, boxColours(message.length + 2)],
]);

test('the prompt read from the grid: its message and its choices; none without a box', () => {
  assert.deepEqual(promptOnGrid(widePrompt, kRows, kCols), {
    lines: ['Error DBFNTX/1021  Data width error: WHITEELO'],
    choices: ['Quit', 'Default'],
  });
  assert.equal(promptOnGrid(gridOf([[2, 'Processing lines: 100000', '']]), kRows, kCols), null);
});

test('the words for each kind of failure and its choices', () => {
  const cases = [
    [['Error DBFNTX/1021  Data width error: WHITEELO'], ['Quit', 'Default'], /rating that does not fit taken as 0/],
    [['Error DBFNTX/1021  Data width error: GAMES'], ['Quit', 'Default'], /without the number that does not fit/],
    [
      ['Error TERM/2015  Create error: kalv-elo.txt', '(DOS Error 5)'],
      ['Quit', 'Retry', 'Default'],
      /on the screen only, with no file/,
    ],
    [['Error TERM/2016  Write error: kalv-elo.txt'], ['Quit', 'Default'], /its file is removed/],
    [['Error BASE/2010  Open error: games.pgn'], ['Quit', 'Retry', 'Default'], /no game is read/],
    [['Error BASE/2011  Read error: games.pgn'], ['Quit', 'Retry', 'Default'], /the games read so far/],
  ];
  for (const [lines, choices, defaultSays] of /** @type {[string[], string[], RegExp][]} */ (cases)) {
    const words = promptWords({ lines, choices });
    const what = String(lines[0]);
    assert.equal(words[0], `The program asks what to do after this failure: ${lines.join(' ')}.`, what);
    assert.match(words[1], /^Quit: the run ends now/, what);
    assert.equal(
      words.some((w) => w.startsWith('Retry: the program tries again')),
      choices.includes('Retry'),
      what,
    );
    assert.match(words.find((w) => w.startsWith('Default:')) || '', defaultSays, what);
    assert.match(words.at(-1) || '', /arrow keys or Tab, then Enter.*first letter.*click.*Alt\+C/, what);
  }
});

test('the words for each way a run ends', () => {
  const all = ['kalv-alphab.txt', 'kalv-elo.txt', 'kalv-kalv.txt', 'kalv-diff.txt'];
  const end = { name: 'club.pgn', crlf: false, status: 0, screen: ['', 'kalv-diff.txt'], listings: all, players: 6 };
  const cases = [
    [end, 'The run on club.pgn has ended: 6 players in the four listings.'],
    [{ ...end, players: 1 }, 'The run on club.pgn has ended: 1 player in the four listings.'],
    [
      { ...end, players: 300000, crlf: true },
      'The run on club.pgn, read with CR LF line ends, has ended: 300,000 players in the four listings.',
    ],
    [
      { ...end, players: null },
      'The run on club.pgn has ended. The four listings were written: ' + all.join(', ') + '.',
    ],
    [
      { ...end, listings: all.slice(1) },
      'The run on club.pgn has ended. 3 of the four listings were written: kalv-elo.txt, kalv-kalv.txt, kalv-diff.txt.',
    ],
    [
      { ...end, status: 1, screen: ['Called from runIntake(92)'], listings: [] },
      'The run on club.pgn was ended with Quit. No listing was written.',
    ],
    [
      { ...end, status: 1, screen: ['Called from writeListings(3)'], listings: ['kalv-alphab.txt'] },
      'The run on club.pgn was ended with Quit. 1 of the four listings was written: kalv-alphab.txt.',
    ],
    [
      { ...end, screen: ['Cancelled at: runIntake (104) in intake.cc'], listings: [] },
      'The run on club.pgn was cancelled (Alt+C). No listing was written.',
    ],
    [
      { ...end, status: 3, screen: [], listings: [] },
      'The run on club.pgn stopped before its end. No listing was written.',
    ],
  ];
  for (const [given, said] of cases) assert.equal(endWords(/** @type {any} */ (given)), said);
});
