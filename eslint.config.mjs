// @ts-check
// The lint of the page's JavaScript, its build script, its tests and its
// benchmark (scripts/ci_checks.sh runs it with warnings as errors). The
// page's modules run in the browser, in the page or in its workers; the
// scripts around them in node; web_host.js is run by emscripten at the
// link, the scripts it and host_calls.js hand over end up in the
// program's script.
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['build*/**', 'node_modules/**', 'release/**'] },
  js.configs.recommended,
  {
    files: ['**/*.mjs'],
    languageOptions: { sourceType: 'module', globals: { ...globals.browser, ...globals.worker, ...globals.node } },
    rules: {
      eqeqeq: 'error',
      'no-var': 'error',
      'prefer-const': 'error',
      'no-shadow': 'error',
      'no-use-before-define': ['error', { functions: false, classes: true, variables: true }],
      'no-unused-vars': ['error', { args: 'after-used' }],
    },
  },
  {
    // Appended to the program's script by emscripten: scripts, with its names
    // (program_globals.d.ts).
    files: ['src/platform/web/peer_job.js', 'src/platform/web/host_calls.js'],
    languageOptions: {
      sourceType: 'script',
      globals: {
        ...globals.browser,
        Module: 'writable',
        HEAPU8: 'readonly',
        kalvoroErrno: 'readonly',
        kalvoroWait: 'readonly',
        _malloc: 'readonly',
        _free: 'readonly',
        _kalvoroPeerOpen: 'readonly',
        _kalvoroPeerTake: 'readonly',
        _kalvoroPeerFinish: 'readonly',
        _kalvoroPeerAnswer: 'readonly',
        _kalvoroPeerClose: 'readonly',
      },
    },
    rules: { 'no-var': 'off' },
  },
  {
    // The library emscripten runs at the link (library_globals.d.ts).
    files: ['src/platform/web/web_host.js'],
    languageOptions: {
      sourceType: 'script',
      globals: {
        ASYNCIFY: 'readonly',
        cDefine: 'readonly',
        mergeInto: 'readonly',
        LibraryManager: 'readonly',
        Asyncify: 'readonly',
        kalvoroHostCalls: 'readonly',
      },
    },
  },
];
