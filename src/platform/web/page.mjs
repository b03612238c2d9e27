// @ts-check
// The page's controls: the file chooser and the drop zone start a run on
// the chosen file, or show listing files chosen instead (one to four
// kalv-*.txt, from this page or the Linux or Windows program) in the
// players' table; the folder button picks where listings go, keys and
// clicks on the grid go to the run's worker, and the run's end offers its
// listings for download and shows them in the table. startPage wires them
// to the document and gives the page's state, which the test build of the
// page reads (page_test_main.mjs).

import { GridView } from './grid_view.mjs';
import { keyMessage } from './keys.mjs';
import { endsInLfOnly } from './line_ends.mjs';
import { progressText, shareRead } from './progress.mjs';
import { endWords, promptOnGrid, promptWords } from './run_words.mjs';
import { isListingName } from './results.mjs';
import { ResultsPanel } from './results_panel.mjs';
import { firstBytes } from './slice_reader.mjs';
import { ZipChoice, isZipName } from './zip_choice.mjs';
import { RunWorkers } from './run_workers.mjs';

const kRows = 25;
const kCols = 80;

/**
 * @typedef {import('./run_workers.mjs').RunSet} RunSet
 * @typedef {{ name: string, blob: Blob | null }} OfferedFile blob null: saved in the folder
 * @typedef {{ status: number | null, files: OfferedFile[] | null, stopped: string | null, readonly running: boolean,
 *   startedAt: number | null, endedAt: number | null, memoryBytes: number, countedByPeer: boolean }} PageState
 */

/**
 * @param {Document} doc
 * @param {Window & typeof globalThis} win
 */
export function startPage(doc, win) {
  const byId = (/** @type {string} */ id) => /** @type {HTMLElement} */ (doc.getElementById(id));
  const canvas = /** @type {HTMLCanvasElement} */ (byId('screen'));
  const message = byId('message');
  const filesList = byId('files');
  const stream = byId('stream');
  const chooser = /** @type {HTMLInputElement} */ (byId('chooser'));
  const drop = byId('drop');
  const folderButton = /** @type {HTMLButtonElement} */ (byId('folder'));
  const folderName = byId('folderName');
  const results = new ResultsPanel({ table: byId('results'), plot: byId('plot'), noGame: byId('noGame') }, doc);
  const lineEnds = byId('lineEnds');
  const lineEndsButton = /** @type {HTMLButtonElement} */ (byId('lineEndsButton'));
  const progressBox = byId('progress');
  const progressBar = /** @type {HTMLProgressElement} */ (progressBox.querySelector('progress'));
  const progressWords = /** @type {HTMLElement} */ (progressBox.querySelector('span'));
  const promptNote = byId('promptWords');
  const zipChoice = new ZipChoice(byId('zipChoice'), doc);

  const grid = new GridView(canvas, kRows, kCols, win);
  // The grid is sized again for a new width, and for a new pixel ratio (a
  // zoom, a window moved to another screen), which no resize may tell.
  win.addEventListener('resize', () => grid.layout());
  const watchRatio = () => {
    win.matchMedia(`(resolution: ${win.devicePixelRatio}dppx)`).addEventListener(
      'change',
      () => {
        grid.layout();
        watchRatio();
      },
      { once: true },
    );
  };
  watchRatio();
  // A source of its own for each worker script the page holds.
  /** @type {Map<string, string>} */
  const urls = new Map();
  const scriptUrl = (/** @type {string} */ id) => {
    let url = urls.get(id);
    if (!url) {
      url = URL.createObjectURL(new Blob([byId(id).textContent || ''], { type: 'text/javascript' }));
      urls.set(id, url);
    }
    return url;
  };
  const workers = new RunWorkers(
    {
      workerUrl: (build) => scriptUrl(build === 'jspi' ? 'jspiWorkerSource' : 'workerSource'),
      get slicesUrl() {
        return scriptUrl('sliceWorkerSource');
      },
      makeWorker: (url) => new Worker(url),
      onGlyphs: (glyphs) => grid.setGlyphs(glyphs),
    },
    win.WebAssembly,
  );

  /** @type {RunSet | null} */
  let current = null;
  let mouseOn = false;
  /** @type {any} */
  let folder = null;
  /** @type {string[]} */
  let downloads = [];
  /** @type {File | null} the game file of the last run */
  let gameFile = null;
  let readAsCrLf = false; // the last run read its LF line ends as CR LF
  /** @type {Promise<void>} the look at the last run's file's line ends */
  let lineEndsLooked = Promise.resolve();
  const kAsCrLf = ', read with CR LF line ends';
  /** @type {PageState} */
  const state = {
    status: null,
    files: null,
    stopped: null,
    // A run is going on while it has its workers.
    get running() {
      return current !== null;
    },
    startedAt: null,
    endedAt: null,
    memoryBytes: 0,
    countedByPeer: false,
  };

  const say = (/** @type {string} */ text) => {
    message.textContent = text;
  };

  // What the run writes outside the grid (standard output and error: the
  // message of a run the memory could not hold), as glyphs, line by line.
  const showStream = (/** @type {Uint8Array} */ bytes) => {
    let text = '';
    for (const b of bytes) text += b === 10 ? '\n' : b === 13 ? '' : grid.glyphs[b];
    stream.textContent += text;
    stream.hidden = (stream.textContent || '').trim() === '';
  };

  const offerFiles = (/** @type {OfferedFile[]} */ files) => {
    filesList.textContent = '';
    if (readAsCrLf && files.length > 0) {
      const note = doc.createElement('span');
      note.textContent = `The listings of ${gameFile?.name}${kAsCrLf}: `;
      filesList.appendChild(note);
    }
    for (const f of files) {
      if (!f.blob) {
        const saved = doc.createElement('span');
        saved.textContent = f.name + ' (saved in the folder) ';
        filesList.appendChild(saved);
        continue;
      }
      const link = doc.createElement('a');
      const url = URL.createObjectURL(f.blob);
      downloads.push(url);
      link.href = url;
      link.download = f.name;
      link.textContent = f.name;
      filesList.appendChild(link);
    }
  };

  /** @param {File[]} files listing files the user opened */
  const openListings = async (files) => {
    if (current) {
      say('A run is going on: wait for its end (or cancel it with Alt+C), then open the listings again.');
      return;
    }
    const shown = await results.open(files);
    say('error' in shown ? shown.error : `The listings ${files.map((f) => f.name).join(', ')}, opened.`);
  };

  /**
   * The listings of the run that ended, in the table.
   * @param {OfferedFile[]} files
   * @returns {Promise<number | null>} the players shown, null when none are
   */
  const showRunListings = async (files) => {
    if (files.length === 0) return null;
    const name = gameFile?.name || '';
    await lineEndsLooked;
    const shown = await results.showRun(files, {
      name,
      title: `of ${name}${readAsCrLf ? kAsCrLf : ''}`,
      folder,
      lfOnly: () => !lineEnds.hidden,
      stale: () => current !== null,
    });
    return shown && 'players' in shown ? shown.players : null;
  };

  /**
   * Says beside the grid when the file's first bytes end their lines in LF
   * alone, which the program does not read as line ends, and offers a run
   * that reads them as CR LF.
   * @param {File} file
   */
  const checkLineEnds = async (file) => {
    const first = await firstBytes(file, 1 << 16);
    if (gameFile !== file || readAsCrLf || !endsInLfOnly(first)) return;
    /** @type {HTMLElement} */ (lineEnds.firstElementChild).textContent =
      `The lines of ${file.name} end in LF alone. The program reads lines that end in CR LF, ` +
      'so it finds no game in this file.';
    lineEnds.hidden = false;
  };

  const endRun = () => {
    if (!current) return;
    state.endedAt = performance.now();
    RunWorkers.end(current);
    current = null;
    mouseOn = false;
    workers.prepare();
  };

  const stop = (/** @type {string} */ reason) => {
    endRun();
    state.stopped = reason;
    say('The run stopped: ' + reason);
  };

  const onRunMessage = (/** @type {any} */ m) => {
    if (m.type === 'cells') {
      grid.show(m);
      const prompt = promptOnGrid(m.cells, m.rows, m.cols);
      const words = prompt ? promptWords(prompt).join('\n') : '';
      if (promptNote.textContent !== words) promptNote.textContent = words;
      promptNote.hidden = !prompt;
    } else if (m.type === 'output' || m.type === 'error') {
      showStream(m.bytes);
    } else if (m.type === 'mouse') {
      mouseOn = m.on;
    } else if (m.type === 'progress') {
      progressBox.hidden = false;
      // A share when the size is known; else the bar only moves.
      if (m.size === null) progressBar.removeAttribute('value');
      else progressBar.value = shareRead(m.read, m.size);
      progressWords.textContent = progressText(m.read, m.size, performance.now() - (state.startedAt || 0));
    } else if (m.type === 'end') {
      endRun();
      state.status = m.status;
      state.files = m.files.map((/** @type {{ name: string, chunks: Uint8Array[] | null }} */ f) => ({
        name: f.name,
        blob: f.chunks && new Blob(/** @type {BlobPart[]} */ (f.chunks), { type: 'text/plain' }),
      }));
      state.memoryBytes = m.memoryBytes; // both instances', when the peer counted
      state.countedByPeer = m.countedByPeer;
      offerFiles(/** @type {OfferedFile[]} */ (state.files));
      promptNote.hidden = true;
      /** @type {import('./run_words.mjs').RunEnd} */
      const end = {
        name: gameFile?.name || '',
        crlf: readAsCrLf,
        status: m.status,
        screen: grid.text().text,
        listings: m.files.map((/** @type {{ name: string }} */ f) => f.name),
        players: null,
      };
      say(endWords(end));
      showRunListings(/** @type {OfferedFile[]} */ (state.files))
        .then((players) => {
          if (players !== null) say(endWords({ ...end, players }));
        })
        .catch(() => {});
    } else if (m.type === 'stopped') {
      stop(m.reason);
    }
  };

  /**
   * Starts a run on a file, with keys typed ahead, its LF line ends read as
   * CR LF when `crlf`; false while another one is going on.
   * @param {File} file
   * @param {Uint8Array | null} [keys]
   * @param {boolean} [crlf]
   */
  const run = (file, keys = null, crlf = false) => {
    if (current) {
      say('A run is going on: wait for its end (or cancel it with Alt+C), then choose the file again.');
      return false;
    }
    for (const url of downloads) URL.revokeObjectURL(url);
    downloads = [];
    filesList.textContent = '';
    stream.textContent = '';
    stream.hidden = true;
    Object.assign(state, { status: null, files: null, stopped: null, endedAt: null });
    gameFile = file;
    readAsCrLf = crlf;
    lineEnds.hidden = true;
    zipChoice.clear();
    progressBox.hidden = true;
    promptNote.hidden = true;
    results.clear();
    state.startedAt = performance.now();
    const set = workers.take();
    current = set;
    set.onMessage = onRunMessage;
    set.onFailure = stop;
    // The run starts first; the page clears its grid meanwhile.
    if (!set.failure) {
      set.run.postMessage({ type: 'start', file, argument: file.name, rows: kRows, cols: kCols, keys, folder, crlf });
    }
    grid.clear();
    say('Running on ' + file.name + (crlf ? kAsCrLf : '') + '…');
    lineEndsLooked = checkLineEnds(file).catch(() => {});
    if (set.failure) onRunMessage(set.failure);
    else canvas.focus();
    return true;
  };

  doc.addEventListener('keydown', (e) => {
    if (!current || e.target === chooser) return;
    const m = keyMessage(e);
    if (!m) return;
    e.preventDefault();
    current.run.postMessage(m);
  });
  canvas.addEventListener('mousedown', (e) => {
    canvas.focus();
    const cell = grid.cellAt(e.clientX, e.clientY);
    if (!current || !mouseOn || e.button !== 0 || !cell) return;
    e.preventDefault();
    current.run.postMessage({ type: 'click', row: cell.row, col: cell.col });
  });
  canvas.addEventListener('focus', () => canvas.classList.add('focused'));
  canvas.addEventListener('blur', () => canvas.classList.remove('focused'));

  // Files chosen or dropped: listing files, all of them, go to the table;
  // anything else is a game file, and the first one is run; a zip archive's
  // game file, when it holds one or the user picks one.
  const take = (/** @type {FileList | null} */ list) => {
    const files = list ? Array.from(list) : [];
    if (files.length === 0) return;
    if (files.every((f) => isListingName(f.name))) {
      openListings(files).catch((e) => say('The listings cannot be read: ' + (e instanceof Error ? e.message : e)));
    } else if (isZipName(files[0].name)) {
      say('');
      zipChoice
        .gameFileOf(files[0])
        .then((file) => {
          if (typeof file === 'string') say(file);
          else if (file) run(file);
        })
        .catch((e) => say(`${files[0].name} cannot be read: ${e instanceof Error ? e.message : e}`));
    } else {
      run(files[0]);
    }
  };
  lineEndsButton.addEventListener('click', () => {
    if (gameFile) run(gameFile, null, true);
  });
  chooser.addEventListener('change', () => {
    take(chooser.files);
    chooser.value = '';
  });
  // Files dropped anywhere on the page are taken as if chosen.
  doc.addEventListener('dragover', (e) => {
    e.preventDefault();
    drop.classList.add('over');
  });
  doc.addEventListener('dragleave', () => drop.classList.remove('over'));
  doc.addEventListener('drop', (e) => {
    e.preventDefault();
    drop.classList.remove('over');
    take(e.dataTransfer ? e.dataTransfer.files : null);
  });

  const useFolder = (/** @type {any} */ handle) => {
    folder = handle;
    folderName.textContent = 'Listings go into the folder ' + folder.name + '.';
  };
  const picker = /** @type {any} */ (win).showDirectoryPicker;
  if (typeof picker === 'function') {
    folderButton.hidden = false;
    folderButton.addEventListener('click', async () => {
      try {
        useFolder(await picker.call(win, { mode: 'readwrite' }));
      } catch (e) {
        if (!(e instanceof Error) || e.name !== 'AbortError') say('No folder: ' + (e instanceof Error ? e.message : e));
      }
    });
  }

  workers.prepare();
  return {
    state,
    run,
    useFolder,
    grid,
    /** Which build the next run takes. */
    build: () => workers.build,
    /**
     * A change of the build the next run takes, its script read again.
     * @param {import('./boot.mjs').Build} build
     */
    useBuild: (build) => {
      for (const id of ['workerSource', 'jspiWorkerSource']) {
        const url = urls.get(id);
        if (url) URL.revokeObjectURL(url);
        urls.delete(id);
      }
      workers.useBuild(build);
    },
  };
}
