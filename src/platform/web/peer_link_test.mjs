// @ts-check
// The run's peer over its channel: every send reaches the peer's job, whole
// and in order, and the answer comes back to the run's wait; a peer that
// fails ends the wait without an answer, and a run without a working peer
// is told it has none.
import assert from 'node:assert/strict';
import test from 'node:test';

import { PeerLink, servePeer } from './peer_link.mjs';

test('the sends in order, one message each, and the answer with the peer memory', async () => {
  const channel = new MessageChannel();
  const taken = [];
  servePeer(
    channel.port2,
    { take: (bytes) => taken.push([...bytes]), finish: () => Uint8Array.of(taken.length) },
    () => 1234,
  );
  const link = new PeerLink();
  link.attach(channel.port1);
  assert.ok(link.start());
  assert.ok(!link.start(), 'a run takes its peer once');
  // The module's memory is used again after a send: the link copies it.
  const memory = Uint8Array.of(1, 2, 3);
  link.send(memory);
  memory.set([9, 9, 9]);
  link.send(memory.subarray(0, 1));
  const answer = await new Promise((resolve) => link.finish(resolve));
  assert.deepEqual(taken, [[1, 2, 3], [9]]);
  assert.deepEqual([...answer], [2]);
  assert.equal(link.memoryBytes, 1234);
  channel.port1.close();
});

test('a failed peer: not started when it failed first, no answer when it fails during the wait', async () => {
  const failedFirst = new PeerLink();
  failedFirst.attach(new MessageChannel().port1);
  failedFirst.fail();
  assert.ok(!failedFirst.start());
  assert.ok(!new PeerLink().start(), 'no peer without its channel');

  const channel = new MessageChannel();
  const link = new PeerLink();
  link.attach(channel.port1);
  assert.ok(link.start());
  const answer = new Promise((resolve) => link.finish(resolve));
  link.fail();
  assert.equal(await answer, null);
  channel.port1.close();
});

test('a job that fails answers null', async () => {
  const channel = new MessageChannel();
  servePeer(channel.port2, { take: () => {}, finish: () => null }, () => 0);
  const link = new PeerLink();
  link.attach(channel.port1);
  link.start();
  assert.equal(await new Promise((resolve) => link.finish(resolve)), null);
  channel.port1.close();
});
