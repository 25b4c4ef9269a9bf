import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import * as fs from 'node:fs';
import * as path from 'node:path';
import { test } from 'node:test';
import { prepareScript, run, sampleSnapshot, temporaryFolder } from '../test-support/renderer-runs.mjs';

function catalog(overrides = {}) {
  const trip = (id, publication) => ({
    trip_id: id, title: id, start_date: '2026-03-01', end_date: '2026-03-06', total_spots: 20, filled_spots: 19,
    limited_spots_threshold: 1, expiration_days: 0, publication, currency: 'usd', spot_types: [], add_ons: [],
    version: 3, remaining_spots: 1, sold_out: false, availability_label: '1 Spot Left!',
  });
  return { contract_version: 'tarnwick-trips-v1', mode: 'sandbox', trips: [trip('open', 'launched'), trip('quiet', 'draft')], ...overrides };
}

function prepare(t, catalogValue) {
  const work = temporaryFolder(t);
  const output = path.join(work, 'site');
  fs.mkdirSync(output);
  const snapshotFile = path.join(work, 'snapshot.json');
  const catalogFile = path.join(work, 'catalog.json');
  fs.writeFileSync(snapshotFile, JSON.stringify(sampleSnapshot()));
  fs.writeFileSync(catalogFile, JSON.stringify(catalogValue));
  return { ...run([prepareScript, output, snapshotFile, catalogFile]), output, snapshotFile, catalogFile };
}

test('the preparation writes the revision and the host file', (t) => {
  const { status, stderr, output, snapshotFile, catalogFile } = prepare(t, catalog());
  assert.equal(status, 0, stderr);
  const revision = JSON.parse(fs.readFileSync(path.join(output, 'website-revision.json'), 'utf8'));
  const expectedId = createHash('sha256').update(fs.readFileSync(snapshotFile)).update('\0')
    .update(fs.readFileSync(catalogFile)).digest('hex');
  assert.deepEqual(revision, { state: 'prepared', revision_id: expectedId });
  const host = JSON.parse(fs.readFileSync(path.join(output, '_tarnwick/sandbox-host.json'), 'utf8'));
  assert.equal(host.revision_id, expectedId);
  assert.deepEqual(host.trips.map((trip) => trip.trip_id), ['open']);
  assert.equal(host.trips[0].availability_label, '1 Spot Left!');
});

for (const [name, overrides, reason] of [
  ['another contract', { contract_version: 'tarnwick-trips-v0' }, /not a tarnwick-trips-v1 document/],
  ['a live catalogue', { mode: 'live' }, /not a sandbox catalogue/],
  ['trips that are no list', { trips: {} }, /not a list/],
]) {
  test(`the preparation refuses ${name}`, (t) => {
    const { status, stderr, output } = prepare(t, catalog(overrides));
    assert.equal(status, 1);
    assert.match(stderr, reason);
    assert.deepEqual(fs.readdirSync(output), []);
  });
}
