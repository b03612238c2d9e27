// @ts-check
// The game files inside a zip archive, each read as the file it holds. The
// archive's directory (at its end, zip64's too) names its files; the one
// chosen is made into a gzip file of the same compressed data, assembled of
// slices of the archive (no byte of it is read or copied here): a gzip
// header, the file's deflate data (or, for a file stored as it is, the
// data in deflate's stored blocks) and a trailer of the directory's CRC-32
// and size. The slice reader then inflates it as it inflates any gzip file,
// by the browser's own DecompressionStream as it streams, which checks the
// CRC and the size at the end: data that does not inflate, or that is not
// what the directory says, is the read error where it stops.
//
// An archive that cannot be read so (no directory, a file cut short, an
// encrypted file, a compression other than deflate) gives the reason, for
// the page to say before any run.

/**
 * @typedef {{ name: string, flags: number, method: number, crc: number, compressedSize: number,
 *   size: number, localOffset: number }} ZipEntry
 */

import { kGzipType } from './slice_reader.mjs';

const kEndOfDirectory = 0x06054b50;
const kZip64Locator = 0x07064b50;
const kZip64End = 0x06064b50;
const kDirectoryEntry = 0x02014b50;
const kLocalHeader = 0x04034b50;
/** The end record's size without its comment, and the longest comment. */
const kEndBytes = 22;
const kLongestComment = 0xffff;
/** A stored block of deflate holds this many bytes at most. */
const kStoredBlockBytes = 0xffff;
const kStored = 0;
const kDeflated = 8;

/**
 * Bytes `from` to `to` of a blob.
 * @param {Blob} blob
 * @param {number} from
 * @param {number} to
 */
async function bytesAt(blob, from, to) {
  return new DataView(await blob.slice(from, to).arrayBuffer());
}

/**
 * An unsigned 64-bit little-endian number, as exact as a Number holds it.
 * @param {DataView} view
 * @param {number} at
 */
function u64(view, at) {
  return view.getUint32(at, true) + view.getUint32(at + 4, true) * 2 ** 32;
}

/**
 * A file's name in the directory: UTF-8 where it is (as many archivers
 * write it, with or without the flag that says so), else Windows-1252,
 * which is ASCII where code page 437 is for the names people give.
 * @param {Uint8Array} bytes
 */
function nameOf(bytes) {
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return new TextDecoder('windows-1252').decode(bytes);
  }
}

/**
 * Where the directory is and how many entries it has: from the end record,
 * or from zip64's when the end record's fields are full.
 * @param {Blob} zip
 * @returns {Promise<{ count: number, offset: number, size: number } | string>}
 */
async function directoryOf(zip) {
  const tailFrom = Math.max(0, zip.size - kEndBytes - kLongestComment);
  const tail = await bytesAt(zip, tailFrom, zip.size);
  let end = -1;
  for (let at = tail.byteLength - kEndBytes; at >= 0; --at) {
    if (
      tail.getUint32(at, true) === kEndOfDirectory &&
      at + kEndBytes + tail.getUint16(at + 20, true) <= tail.byteLength
    ) {
      end = at;
      break;
    }
  }
  if (end < 0) return 'it has no directory of its files (the end of a zip archive)';
  const count = tail.getUint16(end + 10, true);
  const size = tail.getUint32(end + 12, true);
  const offset = tail.getUint32(end + 16, true);
  if (count !== 0xffff && size !== 0xffffffff && offset !== 0xffffffff) return { count, offset, size };
  const locatorAt = tailFrom + end - 20;
  if (locatorAt < 0) return 'its zip64 directory is missing';
  const locator = await bytesAt(zip, locatorAt, locatorAt + 20);
  if (locator.getUint32(0, true) !== kZip64Locator) return 'its zip64 directory is missing';
  const zip64At = u64(locator, 8);
  const zip64 = await bytesAt(zip, zip64At, zip64At + 56);
  if (zip64.byteLength < 56 || zip64.getUint32(0, true) !== kZip64End) return 'its zip64 directory is missing';
  return { count: u64(zip64, 32), size: u64(zip64, 40), offset: u64(zip64, 48) };
}

/**
 * The files an archive holds, or why it cannot be read.
 * @param {Blob} zip
 * @returns {Promise<{ entries: ZipEntry[] } | { error: string }>}
 */
export async function zipEntries(zip) {
  const directory = await directoryOf(zip);
  if (typeof directory === 'string') return { error: directory };
  if (directory.offset + directory.size > zip.size) return { error: 'its directory is cut short' };
  const view = await bytesAt(zip, directory.offset, directory.offset + directory.size);
  /** @type {ZipEntry[]} */
  const entries = [];
  let at = 0;
  for (let k = 0; k < directory.count; ++k) {
    if (at + 46 > view.byteLength || view.getUint32(at, true) !== kDirectoryEntry) {
      return { error: 'its directory does not read as a zip directory' };
    }
    const nameBytes = view.getUint16(at + 28, true);
    const extraBytes = view.getUint16(at + 30, true);
    const commentBytes = view.getUint16(at + 32, true);
    const next = at + 46 + nameBytes + extraBytes + commentBytes;
    if (next > view.byteLength) return { error: 'its directory does not read as a zip directory' };
    const flags = view.getUint16(at + 8, true);
    const entry = {
      name: nameOf(new Uint8Array(view.buffer, view.byteOffset + at + 46, nameBytes)),
      flags,
      method: view.getUint16(at + 10, true),
      crc: view.getUint32(at + 16, true),
      compressedSize: view.getUint32(at + 20, true),
      size: view.getUint32(at + 24, true),
      localOffset: view.getUint32(at + 42, true),
    };
    // zip64's sizes and offset, in this order, for the fields that are full.
    for (let e = at + 46 + nameBytes; e + 4 <= at + 46 + nameBytes + extraBytes;) {
      const id = view.getUint16(e, true);
      const length = view.getUint16(e + 2, true);
      if (id === 0x0001) {
        let field = e + 4;
        for (const key of /** @type {const} */ (['size', 'compressedSize', 'localOffset'])) {
          if (entry[key] !== 0xffffffff) continue;
          if (field + 8 > e + 4 + length) return { error: 'its directory does not read as a zip directory' };
          entry[key] = u64(view, field);
          field += 8;
        }
      }
      e += 4 + length;
    }
    entries.push(entry);
    at = next;
  }
  return { entries };
}

/**
 * The archive's game files: its .pgn files, not the folders, nor the
 * resource forks that some systems add beside them (__MACOSX/._name).
 * @param {ZipEntry[]} entries
 */
export function gameEntries(entries) {
  return entries.filter((e) => {
    const base = e.name.slice(e.name.lastIndexOf('/') + 1);
    return /\.pgn$/i.test(base) && !base.startsWith('._');
  });
}

/**
 * A file stored as it is, in deflate's stored blocks: each block's header
 * beside a slice of the archive, and an empty last block.
 * @param {Blob} data
 * @returns {BlobPart[]}
 */
function storedBlocks(data) {
  /** @type {BlobPart[]} */
  const parts = [];
  for (let at = 0; at < data.size; at += kStoredBlockBytes) {
    const n = Math.min(kStoredBlockBytes, data.size - at);
    parts.push(Uint8Array.of(0, n & 0xff, n >> 8, ~n & 0xff, (~n >> 8) & 0xff), data.slice(at, at + n));
  }
  parts.push(Uint8Array.of(1, 0, 0, 0xff, 0xff));
  return parts;
}

/**
 * A file of the archive as a gzip file of the same data, named as the file
 * without its folders; or why it cannot be read.
 * @param {Blob} zip
 * @param {ZipEntry} entry
 * @returns {Promise<File | { error: string }>}
 */
export async function entryFile(zip, entry) {
  const base = entry.name.slice(entry.name.lastIndexOf('/') + 1);
  if (entry.flags & 1) return { error: `${base} is encrypted` };
  if (entry.method !== kStored && entry.method !== kDeflated) {
    return { error: `${base} is compressed by a method other than deflate (${entry.method})` };
  }
  const local = await bytesAt(zip, entry.localOffset, entry.localOffset + 30);
  if (local.byteLength < 30 || local.getUint32(0, true) !== kLocalHeader) {
    return { error: `the archive does not hold ${base} where its directory says` };
  }
  const dataAt = entry.localOffset + 30 + local.getUint16(26, true) + local.getUint16(28, true);
  if (dataAt + entry.compressedSize > zip.size) return { error: `${base} is cut short` };
  const data = zip.slice(dataAt, dataAt + entry.compressedSize);
  const trailer = new DataView(new ArrayBuffer(8));
  trailer.setUint32(0, entry.crc, true);
  trailer.setUint32(4, entry.size % 2 ** 32, true);
  const header = Uint8Array.of(0x1f, 0x8b, 8, 0, 0, 0, 0, 0, 0, 255);
  const body = entry.method === kDeflated ? [data] : storedBlocks(data);
  return new File([header, ...body, trailer], base, { type: kGzipType });
}
