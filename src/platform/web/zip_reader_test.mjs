// @ts-check
// Zip archives read as the game files they hold: the directory (zip64's
// too) gives the files, each file read through the slice reader as the
// program reads it, deflated or stored, whatever its size against the
// slices; archives that cannot be read give the reason, and data that is
// not what the directory says fails the read where it stops.
import assert from 'node:assert/strict';
import test from 'node:test';

import { zipOf } from '../../../tests/support/zip_writer.mjs';
import { readThrough } from '../../../tests/support/slice_reads.mjs';
import { firstBytes } from './slice_reader.mjs';
import { entryFile, gameEntries, zipEntries } from './zip_reader.mjs';

/** Some bytes of every value, `size` of them. */
function content(size, seed = 1) {
  const bytes = new Uint8Array(size);
  let x = seed;
  for (let i = 0; i < size; ++i) {
    x = (x * 1103515245 + 12345) >>> 0;
    bytes[i] = i % 3 === 0 ? x >>> 24 : 65 + (i % 26); // some of it compresses
  }
  return bytes;
}

/** The one file of an archive of these files, by name, made readable. */
async function fileIn(zip, name) {
  const listed = await zipEntries(new Blob([zip]));
  assert.ok('entries' in listed, JSON.stringify(listed));
  const entry = listed.entries.find((e) => e.name === name);
  assert.ok(entry, `${name} is not listed`);
  return entryFile(new Blob([zip]), entry);
}

test('the files of an archive, deflated or stored, zip64 or not, read as the program reads them', async () => {
  // Sizes about a slice, and a stored file of more than one stored block.
  for (const size of [0, 1, 63, 64, 65, 1000, 70000]) {
    for (const store of [false, true]) {
      for (const zip64 of [false, true]) {
        const data = content(size, size + 1);
        const zip = zipOf(
          [
            { name: 'readme.txt', data: content(10) },
            { name: 'games/club.pgn', data, store },
          ],
          { zip64 },
        );
        const file = await fileIn(zip, 'games/club.pgn');
        assert.ok(file instanceof File);
        assert.equal(file.name, 'club.pgn');
        const what = `${size} bytes, ${store ? 'stored' : 'deflated'}${zip64 ? ', zip64' : ''}`;
        assert.deepEqual(await readThrough(file, 50), { bytes: Buffer.from(data), failure: null }, what);
        assert.deepEqual(Buffer.from(await firstBytes(file, 100)), Buffer.from(data.subarray(0, 100)), what);
      }
    }
  }
});

test("the archive's game files: .pgn in any case and folder, not folders nor resource forks", async () => {
  const names = ['a.PGN', 'b/c.pgn', 'b/', 'd.pgn.txt', '__MACOSX/b/._c.pgn', '._e.pgn', 'e.txt', 'Łódź.pgn'];
  const zip = zipOf(names.map((name) => ({ name, data: content(5) })));
  const listed = await zipEntries(new Blob([zip]));
  assert.ok('entries' in listed);
  assert.deepEqual(
    listed.entries.map((e) => e.name),
    names,
  );
  assert.deepEqual(
    gameEntries(listed.entries).map((e) => e.name),
    ['a.PGN', 'b/c.pgn', 'Łódź.pgn'],
  );
});

test('archives that cannot be read say why, before any read', async () => {
  const good = zipOf([{ name: 'g.pgn', data: content(3000) }]);
  const cases = [
    [Buffer.from('not a zip at all'), 'it has no directory of its files (the end of a zip archive)'],
    [good.subarray(0, good.length - 30), 'it has no directory of its files (the end of a zip archive)'],
    [Buffer.concat([good.subarray(0, 40), good.subarray(good.length - 60)]), 'its directory is cut short'],
  ];
  for (const [zip, reason] of cases) {
    assert.deepEqual(await zipEntries(new Blob([zip])), { error: reason });
  }
  const zip64 = zipOf([{ name: 'g.pgn', data: content(30) }], { zip64: true });
  // The zip64 locator overwritten.
  const noLocator = Buffer.from(zip64);
  noLocator.writeUInt32LE(0, noLocator.length - 22 - 20);
  assert.deepEqual(await zipEntries(new Blob([noLocator])), { error: 'its zip64 directory is missing' });

  for (const [file, reason] of [
    [{ name: 'g.pgn', data: content(30), flags: 1 }, 'g.pgn is encrypted'],
    [{ name: 'g.pgn', data: content(30), method: 12 }, 'g.pgn is compressed by a method other than deflate (12)'],
  ]) {
    const made = await fileIn(zipOf([/** @type {any} */ (file)]), 'g.pgn');
    assert.deepEqual(made, { error: reason });
  }
  // The file's data beyond the archive's end: the directory moved past a cut.
  const cut = zipOf([{ name: 'g.pgn', data: content(3000), store: true }]);
  const listed = await zipEntries(new Blob([cut]));
  assert.ok('entries' in listed);
  const entry = { ...listed.entries[0], compressedSize: cut.length };
  assert.deepEqual(await entryFile(new Blob([cut]), entry), { error: 'g.pgn is cut short' });
  const elsewhere = { ...listed.entries[0], localOffset: 7 };
  assert.deepEqual(await entryFile(new Blob([cut]), elsewhere), {
    error: 'the archive does not hold g.pgn where its directory says',
  });
});

test('data that is not what the directory says: the bytes before the fault, then the read error', async () => {
  const data = content(5000);
  // A CRC-32 that is not the data's: every byte, then the failure at the end.
  const wrongCrc = await fileIn(zipOf([{ name: 'g.pgn', data, crc: 12345 }]), 'g.pgn');
  const read = await readThrough(/** @type {File} */ (wrongCrc), 50);
  assert.equal(read.failure, 'EIO');
  assert.deepEqual(read.bytes, Buffer.from(data.subarray(0, read.bytes.length)));
  // Deflate data spoilt in its middle: the read fails where it stops.
  const zip = zipOf([{ name: 'g.pgn', data }]);
  const spoilt = Buffer.from(zip);
  for (let at = 30 + 5 + 200; at < 30 + 5 + 260; ++at) spoilt[at] ^= 0x5a;
  const bad = await readThrough(/** @type {File} */ (await fileIn(spoilt, 'g.pgn')), 50);
  assert.equal(bad.failure, 'EIO');
  assert.ok(bad.bytes.length < data.length);
  assert.deepEqual(bad.bytes, Buffer.from(data.subarray(0, bad.bytes.length)));
});
