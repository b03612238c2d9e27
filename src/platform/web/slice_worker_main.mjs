// @ts-check
// The slice reader's worker script (slice_worker.mjs): it serves the port
// the page hands it in its first message.
import { serveSlices } from './slice_worker.mjs';

self.onmessage = (event) => {
  if (event.data.type === 'port') serveSlices(event.data.port);
};
