// @ts-check
// The results beside the grid: the players' table (results_table.mjs), and
// under it their pictures (results_plot.mjs) that follow its filters, of a
// run's listings, read back from their downloads or from the folder they
// were saved in, or of listing files the user opened; and, when a run's
// listings hold no player, the words that say no game was found and why
// there may be none. What cannot be shown comes back as the reason, for the
// page to say.

import { resultsOf } from './results.mjs';
import { ResultsPlot } from './results_plot.mjs';
import { ResultsTable } from './results_table.mjs';

/**
 * @typedef {{ name: string, bytes: Uint8Array }} ListingFile
 * @typedef {{ name: string, blob: Blob | null }} OfferedFile blob null: saved in the folder
 * @typedef {{ players: number } | { error: string }} Shown
 */

/** @param {Blob} blob */
async function bytesOf(blob) {
  return new Uint8Array(await blob.arrayBuffer());
}

export class ResultsPanel {
  /**
   * @param {{ table: HTMLElement, plot: HTMLElement, noGame: HTMLElement }} elements
   * @param {Document} doc
   */
  constructor({ table, plot, noGame }, doc) {
    this.plot = new ResultsPlot(plot, doc);
    this.table = new ResultsTable(table, doc, (results, shown) => this.plot.show(results, shown));
    this.noGame = noGame;
  }

  /** Shows nothing: a new run begins. */
  clear() {
    this.table.show(null, '');
    this.noGame.hidden = true;
  }

  /**
   * Listing files in the table.
   * @param {ListingFile[]} listings
   * @param {string} what the files' origin, for the table's title
   * @returns {Shown}
   */
  show(listings, what) {
    const results = resultsOf(listings);
    if ('error' in results) {
      this.clear();
      return results;
    }
    const players = results.players.length;
    this.table.show(results, `${players.toLocaleString('en')} ${players === 1 ? 'player' : 'players'} ${what}`);
    return { players };
  }

  /**
   * Listing files the user opened.
   * @param {File[]} files
   * @returns {Promise<Shown>}
   */
  async open(files) {
    const listings = await Promise.all(files.map(async (f) => ({ name: f.name, bytes: await bytesOf(f) })));
    return this.show(listings, `in ${files.map((f) => f.name).join(', ')}`);
  }

  /**
   * The listings of a run that ended, read back from their downloads or
   * from the folder they were saved in; when they hold no player, why.
   * @param {OfferedFile[]} files
   * @param {{ name: string, title: string, folder: any, lfOnly: () => boolean, stale: () => boolean }} run
   *   the game file's name, the table's title, the picked folder (or null), whether the file's lines
   *   end in LF alone, and whether another run began while the listings were read (they are then not shown)
   * @returns {Promise<Shown | null>}
   */
  async showRun(files, { name, title, folder, lfOnly, stale }) {
    const listings = await Promise.all(
      files.map(async (f) => {
        const blob = f.blob || (folder ? await (await folder.getFileHandle(f.name)).getFile() : null);
        return { name: f.name, bytes: blob ? await bytesOf(blob) : new Uint8Array(0) };
      }),
    );
    if (stale()) return null;
    const shown = this.show(listings, title);
    if ('players' in shown && shown.players === 0) {
      const why = lfOnly()
        ? 'Its lines end in LF alone: read it with CR LF line ends (above).'
        : 'It may not be a PGN file, or its lines may not end in CR LF, which the program reads as line ends.';
      this.noGame.textContent = `No game was found in ${name}: no line of it holds a White tag ("[White "). ${why}`;
      this.noGame.hidden = false;
    }
    return shown;
  }
}
