// @ts-check
// The listing files of a run: kept in memory as their chunks of bytes,
// which the page makes files of at the end (a file made in the worker would
// first have to reach the browser before the run's end could), or written
// into the folder the user picked (the File System Access API), where they
// stay. The calls are web_host.h's create, write, close and remove; each
// gives 0, a handle, or the errno name of the failure (host_errors.mjs).

import { errorName } from './host_errors.mjs';

/**
 * @typedef {{ name: string, chunks: Uint8Array[] | null }} ListingFile chunks null: saved in the folder
 * @typedef {{ getFileHandle(name: string, options: { create: boolean }): Promise<any>,
 *   removeEntry(name: string): Promise<void>, name: string }} Folder
 * @typedef {(result: number | string) => void} Done
 */

export class Listings {
  /** @param {Folder | null} folder */
  constructor(folder) {
    this.folder = folder;
    /** @type {Map<string, Uint8Array[] | null>} name -> chunks, or null once saved in the folder */
    this.files = new Map();
    /** @type {Map<number, { name: string, chunks?: Uint8Array[], writable?: any }>} */
    this.open = new Map();
    this.nextHandle = 1;
  }

  /** @param {string} name @param {Done} done */
  create(name, done) {
    const handle = this.nextHandle++;
    if (!this.folder) {
      const chunks = /** @type {Uint8Array[]} */ ([]);
      this.files.set(name, chunks);
      this.open.set(handle, { name, chunks });
      return done(handle);
    }
    this.folder
      .getFileHandle(name, { create: true })
      .then((file) => file.createWritable())
      .then(
        (writable) => {
          this.open.set(handle, { name, writable });
          done(handle);
        },
        (e) => done(errorName(e)),
      );
  }

  /** @param {number} handle @param {Uint8Array} bytes @param {Done} done */
  write(handle, bytes, done) {
    const entry = this.open.get(handle);
    if (!entry) return done('EINVAL');
    if (entry.chunks) {
      entry.chunks.push(bytes);
      return done(0);
    }
    entry.writable.write(bytes).then(
      () => done(0),
      (/** @type {unknown} */ e) => done(errorName(e)),
    );
  }

  /** @param {number} handle @param {Done} done */
  close(handle, done) {
    const entry = this.open.get(handle);
    this.open.delete(handle);
    if (!entry) return done('EINVAL');
    if (entry.chunks) return done(0);
    entry.writable.close().then(
      () => {
        this.files.set(entry.name, null);
        done(0);
      },
      (/** @type {unknown} */ e) => done(errorName(e)),
    );
  }

  /** @param {string} name */
  remove(name) {
    this.files.delete(name);
    if (this.folder) this.folder.removeEntry(name).catch(() => {});
  }

  /** @returns {ListingFile[]} the run's listings, in the order they were made */
  list() {
    return [...this.files].map(([name, chunks]) => ({ name, chunks }));
  }
}
