// @ts-check
// The game file of a zip archive chosen or dropped on the page
// (zip_reader.mjs reads it): the one .pgn file it holds; when it holds
// several, the one the user picks from the list beside the grid, a button
// for each; or why there is none to run. Names are text, never markup.

import { entryFile, gameEntries, zipEntries } from './zip_reader.mjs';

/**
 * Whether a chosen file is read as a zip archive: by its name.
 * @param {string} name
 */
export function isZipName(name) {
  return /\.zip$/i.test(name);
}

export class ZipChoice {
  /**
   * @param {HTMLElement} box the list's element, empty and hidden
   * @param {Document} doc
   */
  constructor(box, doc) {
    this.box = box;
    this.doc = doc;
    /** @type {(() => void) | null} drops the choice waiting for the user */
    this.dropChoice = null;
    /** Counts the clears: an archive's reading that a clear came after gives null. */
    this.generation = 0;
  }

  /** The list put away; a choice or a reading still waiting gives null. */
  clear() {
    ++this.generation;
    this.box.hidden = true;
    this.box.replaceChildren();
    const drop = this.dropChoice;
    this.dropChoice = null;
    drop?.();
  }

  /**
   * The game file of an archive to run, or why there is none; null when the
   * list was put away before the user chose.
   * @param {File} zip
   * @returns {Promise<File | string | null>}
   */
  async gameFileOf(zip) {
    this.clear();
    const mine = this.generation;
    const listed = await zipEntries(zip);
    if (mine !== this.generation) return null;
    if ('error' in listed) return `${zip.name} cannot be read as a zip archive: ${listed.error}.`;
    const games = gameEntries(listed.entries);
    if (games.length === 0) return `${zip.name} holds no game file: none of its files has a name that ends in .pgn.`;
    const entry = games.length === 1 ? games[0] : await this.ask(zip, games);
    if (entry === null) return null;
    const chosen = this.generation;
    const file = await entryFile(zip, entry);
    if (chosen !== this.generation) return null;
    return file instanceof File ? file : `${zip.name} cannot be read: ${file.error}.`;
  }

  /**
   * The file the user picks of several.
   * @param {File} zip
   * @param {import('./zip_reader.mjs').ZipEntry[]} games
   * @returns {Promise<import('./zip_reader.mjs').ZipEntry | null>}
   */
  ask(zip, games) {
    return new Promise((resolve) => {
      const words = this.doc.createElement('div');
      words.textContent = `${zip.name} holds ${games.length} game files. Which one shall be read?`;
      const list = this.doc.createElement('div');
      list.className = 'zipFiles';
      for (const entry of games) {
        const button = this.doc.createElement('button');
        button.type = 'button';
        button.textContent = `${entry.name} (${(entry.size / 1024).toLocaleString('en', { maximumFractionDigits: 1 })} KiB)`;
        button.addEventListener('click', () => {
          this.dropChoice = null;
          this.clear();
          resolve(entry);
        });
        list.appendChild(button);
      }
      this.box.replaceChildren(words, list);
      this.box.hidden = false;
      this.dropChoice = () => resolve(null);
    });
  }
}
