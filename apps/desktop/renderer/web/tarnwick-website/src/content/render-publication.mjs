#!/usr/bin/env node
// render-publication.mjs --input <snapshot.json> --output <folder>
//
// Renders a website snapshot ("website-snapshot-v4") into a static site in the
// output folder: one page per address, the public folder's files, the media the
// pages use (from the folder named by TARNWICK_MEDIA_PATH) and the revision
// manifest _tarnwick/render-manifest.json. Exit code 0, or 1 with a one-line
// reason on the error output. The renderer's own files are found from this
// script's location, never from the working directory.

import { fileURLToPath } from 'node:url';
import { RenderFailure, runScript } from '../lib/failure.mjs';
import { readJson, renderSite } from '../lib/site.mjs';

const projectFolder = fileURLToPath(new URL('../../', import.meta.url));

function options(args) {
  const found = {};
  for (let i = 0; i < args.length; i += 2) {
    const name = args[i];
    if ((name !== '--input' && name !== '--output') || i + 1 >= args.length || name.slice(2) in found)
      throw new RenderFailure('Usage: render-publication.mjs --input <snapshot> --output <folder>');
    found[name.slice(2)] = args[i + 1];
  }
  if (!found.input || !found.output)
    throw new RenderFailure('Usage: render-publication.mjs --input <snapshot> --output <folder>');
  return found;
}

runScript((args) => {
  const { input, output } = options(args);
  renderSite(readJson(input, 'snapshot'), {
    outputFolder: output,
    mediaFolder: process.env.TARNWICK_MEDIA_PATH ?? '',
    publicFolder: `${projectFolder}public`,
    styleSheet: `${projectFolder}src/styles/site.css`,
  });
});
