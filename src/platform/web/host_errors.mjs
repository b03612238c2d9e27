// @ts-check
// The browser's failures as the host names them to the program: the errno
// names of web_host.h ("EACCES"), which web_host.js turns into the C
// library's numbers. A file system call of the page fails with a
// DOMException (or a TypeError) whose name says why; what no name here
// covers is an input/output error.

/** @type {Readonly<Record<string, string>>} */
const kErrnoByName = {
  NotAllowedError: 'EACCES',
  SecurityError: 'EACCES',
  NotFoundError: 'ENOENT',
  NoModificationAllowedError: 'EBUSY',
  TypeMismatchError: 'EISDIR', // a folder of that name
  QuotaExceededError: 'ENOSPC',
  TypeError: 'EINVAL',
};

/**
 * The errno name of a failure: an exception, or the name of one.
 * @param {unknown} failure
 * @returns {string}
 */
export function errorName(failure) {
  const name =
    typeof failure === 'string'
      ? failure
      : failure && typeof failure === 'object' && 'name' in failure
        ? String(failure.name)
        : '';
  return Object.hasOwn(kErrnoByName, name) ? kErrnoByName[name] : 'EIO';
}
