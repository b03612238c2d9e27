// @ts-check
// Zip archives as the tests need them, written byte by byte as the format
// lays them out: each file's local header and data, the directory, and its
// end record; with zip64's records and fields where asked, a file stored
// or deflated, and the faults a test plants (a wrong CRC-32).
import zlib from 'node:zlib';

/**
 * @typedef {{ name: string, data: Uint8Array, store?: boolean, crc?: number, flags?: number, method?: number }} ZipFile
 *   crc: the CRC-32 the archive says, when it is not the data's; method: the one it says, when not its own
 */

/** CRC-32 as zip and gzip compute it, bit by bit. */
export function crc32(/** @type {Uint8Array} */ bytes) {
  let crc = 0xffffffff;
  for (const b of bytes) {
    crc ^= b;
    for (let k = 0; k < 8; ++k) crc = crc & 1 ? (crc >>> 1) ^ 0xedb88320 : crc >>> 1;
  }
  return (crc ^ 0xffffffff) >>> 0;
}

/**
 * @param {ZipFile[]} files
 * @param {{ zip64?: boolean }} [options] zip64: the sizes, offsets and count in zip64's fields
 */
export function zipOf(files, { zip64 = false } = {}) {
  /** @type {Buffer[]} */
  const out = [];
  let at = 0;
  const put = (/** @type {Buffer} */ b) => {
    out.push(b);
    at += b.length;
  };
  const directory = [];
  for (const file of files) {
    const name = Buffer.from(file.name, 'utf8');
    const data = file.store ? Buffer.from(file.data) : zlib.deflateRawSync(file.data);
    const crc = file.crc ?? crc32(file.data);
    const method = file.method ?? (file.store ? 0 : 8);
    const offset = at;
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4);
    local.writeUInt16LE(file.flags ?? 0, 6);
    local.writeUInt16LE(method, 8);
    local.writeUInt32LE(crc, 14);
    local.writeUInt32LE(data.length, 18);
    local.writeUInt32LE(file.data.length, 22);
    local.writeUInt16LE(name.length, 26);
    put(Buffer.concat([local, name, data]));
    const extra = Buffer.alloc(zip64 ? 28 : 0);
    if (zip64) {
      extra.writeUInt16LE(1, 0);
      extra.writeUInt16LE(24, 2);
      extra.writeBigUInt64LE(BigInt(file.data.length), 4);
      extra.writeBigUInt64LE(BigInt(data.length), 12);
      extra.writeBigUInt64LE(BigInt(offset), 20);
    }
    const entry = Buffer.alloc(46);
    entry.writeUInt32LE(0x02014b50, 0);
    entry.writeUInt16LE(20, 4);
    entry.writeUInt16LE(20, 6);
    entry.writeUInt16LE(file.flags ?? 0, 8);
    entry.writeUInt16LE(method, 10);
    entry.writeUInt32LE(crc, 16);
    entry.writeUInt32LE(zip64 ? 0xffffffff : data.length, 20);
    entry.writeUInt32LE(zip64 ? 0xffffffff : file.data.length, 24);
    entry.writeUInt16LE(name.length, 28);
    entry.writeUInt16LE(extra.length, 30);
    entry.writeUInt32LE(zip64 ? 0xffffffff : offset, 42);
    directory.push(Buffer.concat([entry, name, extra]));
  }
  const dirAt = at;
  const dir = Buffer.concat(directory);
  put(dir);
  if (zip64) {
    const end64At = at;
    const end64 = Buffer.alloc(56);
    end64.writeUInt32LE(0x06064b50, 0);
    end64.writeBigUInt64LE(44n, 4);
    end64.writeBigUInt64LE(BigInt(files.length), 24);
    end64.writeBigUInt64LE(BigInt(files.length), 32);
    end64.writeBigUInt64LE(BigInt(dir.length), 40);
    end64.writeBigUInt64LE(BigInt(dirAt), 48);
    const locator = Buffer.alloc(20);
    locator.writeUInt32LE(0x07064b50, 0);
    locator.writeBigUInt64LE(BigInt(end64At), 8);
    locator.writeUInt32LE(1, 16);
    put(Buffer.concat([end64, locator]));
  }
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(zip64 ? 0xffff : files.length, 8);
  end.writeUInt16LE(zip64 ? 0xffff : files.length, 10);
  end.writeUInt32LE(zip64 ? 0xffffffff : dir.length, 12);
  end.writeUInt32LE(zip64 ? 0xffffffff : dirAt, 16);
  put(end);
  return Buffer.concat(out);
}
