// Test equipment: a snapshot of the stand-in services' sample website, a media
// folder holding every medium it uses, and runs of the two scripts.

import { spawnSync } from 'node:child_process';
import * as fs from 'node:fs';
import * as os from 'node:os';
import * as path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.join(path.dirname(fileURLToPath(import.meta.url)), '../test');
export const renderScript = path.join(here, '../web/tarnwick-website/src/content/render-publication.mjs');
export const prepareScript = path.join(here, '../services/tarnwick-website-sandbox/prepare.mjs');
const sampleFile = path.join(here, '../../../../tools/stand-in-services/sample/website-documents.json');

export function sampleSnapshot() {
  const documents = JSON.parse(fs.readFileSync(sampleFile, 'utf8')).filter((doc) => doc.archived_at === undefined || doc.archived_at === null);
  const of = (type) => documents.filter((doc) => doc.document_type === type).map((doc) => doc.content);
  return {
    contract_version: 'website-snapshot-v4',
    frame: of('frame')[0],
    trips: of('trip'),
    pages: of('page'),
    listings: of('listing'),
    home: of('home')[0],
  };
}

export function temporaryFolder(t) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'renderer-test-'));
  t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
  return folder;
}

// A media folder holding a file for every media reference found in `value`.
export function mediaFolderFor(value, folder) {
  fs.mkdirSync(folder, { recursive: true });
  for (const [, name] of JSON.stringify(value).matchAll(/\/media\/uploads\/([a-f0-9]{64}\.[a-z0-9]+)/g))
    fs.writeFileSync(path.join(folder, name), `medium ${name}`);
  return folder;
}

// Runs render-publication.mjs on `snapshot` from an unrelated working directory.
// `work` holds the snapshot and media; the site goes to `output`.
export function render(snapshot, { work, output, media = path.join(work, 'media'), makeMedia = true }) {
  const input = path.join(work, 'snapshot.json');
  fs.writeFileSync(input, JSON.stringify(snapshot));
  if (makeMedia)
    mediaFolderFor(snapshot, media);
  return run([renderScript, '--input', input, '--output', output], { TARNWICK_MEDIA_PATH: media }, work);
}

export function run(args, environment = {}, cwd = os.tmpdir()) {
  const result = spawnSync(process.execPath, args, {
    cwd,
    env: { ...process.env, ...environment },
    encoding: 'utf8',
  });
  return { status: result.status, stdout: result.stdout, stderr: result.stderr };
}

// Every file below `folder`, relative, "/"-separated, sorted.
export function filesBelow(folder) {
  if (!fs.existsSync(folder))
    return [];
  return fs.readdirSync(folder, { recursive: true, withFileTypes: true })
    .filter((entry) => !entry.isDirectory())
    .map((entry) => path.relative(folder, path.join(entry.parentPath ?? entry.path, entry.name)).split(path.sep).join('/'))
    .sort();
}
