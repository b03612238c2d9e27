// @ts-check
// The page's script in the test build of the page (kalvoro-test.html, never
// shipped): the page as the user has it, with what the tests read and set
// as window.kalvoroPage: the run's state, a run started on bytes of their
// own, the folder, the build, the grid as text and each picture of it as it
// comes.
import { startPage } from './page.mjs';

const page = startPage(document, window);
// Callbacks for each picture of the grid that comes, as it comes.
/** @type {(() => void)[]} */
const shown = [];
const show = page.grid.show.bind(page.grid);
page.grid.show = (/** @type {import('./grid_view.mjs').CellsMessage} */ m) => {
  show(m);
  for (const callback of shown) callback();
};
/** @type {any} */
const hook = {
  run: page.run,
  useFolder: page.useFolder,
  build: page.build,
  useBuild: page.useBuild,
  screen: () => page.grid.text(),
  /** @param {() => void} callback */
  onShow: (callback) => shown.push(callback),
  canvas: () => page.grid.canvas,
  cell: () => page.grid.cell,
};
// The run's state as it is at each look: running, status, files, stopped, ...
for (const key of Object.keys(page.state)) {
  Object.defineProperty(hook, key, { get: () => page.state[/** @type {keyof typeof page.state} */ (key)] });
}
/** @type {any} */ (window).kalvoroPage = hook;
