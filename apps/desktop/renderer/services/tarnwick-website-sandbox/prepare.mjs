#!/usr/bin/env node
// prepare.mjs <output folder> <snapshot.json> <catalog.json>
//
// Adds what a sandbox publication needs to a rendered site: website-revision.json
// ({"state": "prepared", "revision_id": …}, the id derived from the SHA-256 of
// the snapshot's and the catalogue's bytes) and _tarnwick/sandbox-host.json
// (the revision id and the booking facts of every launched trip). The catalogue
// must be a "tarnwick-trips-v1" sandbox catalogue. Exit code 0, or 1 with a
// one-line reason on the error output.

import { createHash } from 'node:crypto';
import * as fs from 'node:fs';
import { RenderFailure, quoted, runScript } from '../../web/tarnwick-website/src/lib/failure.mjs';
import { OutputFolder } from '../../web/tarnwick-website/src/lib/output-folder.mjs';
import { checkSnapshot } from '../../web/tarnwick-website/src/lib/site.mjs';

const CATALOG_CONTRACT = 'tarnwick-trips-v1';
const BOOKING_FACTS = ['trip_id', 'title', 'start_date', 'end_date', 'version', 'total_spots', 'filled_spots',
  'remaining_spots', 'sold_out', 'availability_label', 'currency', 'spot_types', 'add_ons'];

function readBytes(file, what) {
  try {
    return fs.readFileSync(file);
  } catch (error) {
    throw new RenderFailure(`Cannot read the ${what} ${quoted(file)}: ${error.code ?? error.message}.`);
  }
}

function parse(bytes, what) {
  try {
    return JSON.parse(bytes.toString('utf8'));
  } catch {
    throw new RenderFailure(`The ${what} is not JSON.`);
  }
}

function checkCatalog(catalog) {
  const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
  if (!isObject(catalog) || catalog.contract_version !== CATALOG_CONTRACT)
    throw new RenderFailure(`The catalogue is not a ${CATALOG_CONTRACT} document.`);
  if (catalog.mode !== 'sandbox')
    throw new RenderFailure('The catalogue is not a sandbox catalogue.');
  if (!Array.isArray(catalog.trips) || !catalog.trips.every(isObject))
    throw new RenderFailure('The catalogue\'s trips are not a list of objects.');
  return catalog;
}

runScript((args) => {
  if (args.length !== 3)
    throw new RenderFailure('Usage: prepare.mjs <output folder> <snapshot> <catalog>');
  const [outputFolder, snapshotFile, catalogFile] = args;
  const snapshotBytes = readBytes(snapshotFile, 'snapshot');
  const catalogBytes = readBytes(catalogFile, 'catalogue');
  checkSnapshot(parse(snapshotBytes, 'snapshot'));
  const catalog = checkCatalog(parse(catalogBytes, 'catalogue'));

  // JSON text holds no NUL byte, so the separator keeps the two inputs apart.
  const revisionId = createHash('sha256').update(snapshotBytes).update('\0').update(catalogBytes).digest('hex');
  const trips = catalog.trips.filter((trip) => trip.publication === 'launched')
    .map((trip) => Object.fromEntries(BOOKING_FACTS.filter((key) => key in trip).map((key) => [key, trip[key]])));

  const output = OutputFolder.open(outputFolder);
  output.write('_tarnwick/sandbox-host.json', `${JSON.stringify({ revision_id: revisionId, trips }, null, 2)}\n`);
  output.write('website-revision.json', `${JSON.stringify({ state: 'prepared', revision_id: revisionId }, null, 2)}\n`);
});
