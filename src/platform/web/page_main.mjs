// @ts-check
// The page's script (page.mjs).
import { startPage } from './page.mjs';

startPage(document, window);
