// The whole render: check the snapshot and every address, build every page in
// memory, and only then write the site into the output folder.

import * as fs from 'node:fs';
import * as path from 'node:path';
import { RenderFailure, quoted } from './failure.mjs';
import { OutputFolder } from './output-folder.mjs';
import { document, homePage, listingPage, plainText, supportingPage, tripPage, tripsPage } from './pages.mjs';
import {
  MEDIA_PREFIX, addressOf, addressedMediaName, fileSegments, isSegment, linkHref, linkedMediaName, mediaName, pageFile, pageSegments,
  rootFrom,
} from './site-address.mjs';

export const SNAPSHOT_CONTRACT = 'website-snapshot-v4';
export const MANIFEST_FILE = '_tarnwick/render-manifest.json';
const TRIPS_ADDRESS = '/trips/';

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);

export function readJson(file, what) {
  let text;
  try {
    text = fs.readFileSync(file, 'utf8');
  } catch (error) {
    throw new RenderFailure(`Cannot read the ${what} ${quoted(file)}: ${error.code ?? error.message}.`);
  }
  try {
    return JSON.parse(text);
  } catch {
    throw new RenderFailure(`The ${what} ${quoted(file)} is not JSON.`);
  }
}

export function checkSnapshot(snapshot) {
  if (!isObject(snapshot) || snapshot.contract_version !== SNAPSHOT_CONTRACT)
    throw new RenderFailure(`The snapshot is not a ${SNAPSHOT_CONTRACT} document.`);
  for (const key of ['frame', 'home']) {
    if (!isObject(snapshot[key]))
      throw new RenderFailure(`The snapshot's ${key} is not an object.`);
  }
  for (const key of ['trips', 'pages', 'listings']) {
    if (!Array.isArray(snapshot[key]) || !snapshot[key].every(isObject))
      throw new RenderFailure(`The snapshot's ${key} is not a list of objects.`);
  }
  return snapshot;
}

function describe(kind, content) {
  return `${kind} ${quoted(typeof content.id === 'string' ? content.id : '(no id)')}`;
}

// Every page of the site with its address; fails on an address that is not a
// plain site path and on two documents at one address, before anything is written.
export function planPages(snapshot) {
  const pages = [];
  const take = (owner, address, build, documentId) => {
    const segments = pageSegments(address);
    if (segments === null)
      throw new RenderFailure(`${owner} has an address that is not a plain site path: ${quoted(address)}.`);
    pages.push({ owner, segments, address: addressOf(segments), build, documentId });
  };

  take(describe('The home page', snapshot.home), '/', (page) => homePage(snapshot.home, page), snapshot.home.id);
  const tripsListing = snapshot.listings.find((listing) => listing.path === TRIPS_ADDRESS);
  take(tripsListing ? describe('Listing', tripsListing) : 'The trips list', TRIPS_ADDRESS,
    (page) => tripsPage(tripsListing, page), tripsListing?.id);
  for (const trip of snapshot.trips) {
    if (!isSegment(trip.slug))
      throw new RenderFailure(`${describe('Trip', trip)} has a slug that is not a plain site path: ${quoted(trip.slug)}.`);
    take(describe('Trip', trip), `${TRIPS_ADDRESS}${trip.slug}/`, (page) => tripPage(trip, page), trip.id);
  }
  for (const content of snapshot.pages)
    take(describe('Page', content), content.path, (page) => supportingPage(content, page), content.id);
  for (const listing of snapshot.listings) {
    if (listing === tripsListing)
      continue;
    const address = listing.path ?? (isSegment(listing.id) ? `/listings/${listing.id}/` : listing.id);
    take(describe('Listing', listing), address, (page) => listingPage(listing, page), listing.id);
  }

  const byAddress = new Map();
  for (const page of pages) {
    const first = byAddress.get(page.address);
    if (first)
      throw new RenderFailure(`${first.owner} and ${page.owner} share the address ${quoted(page.address)}.`);
    byAddress.set(page.address, page);
  }
  return pages;
}

// The media folder's file of each media name the pages use; fails naming a
// missing medium. Only a regular file is a medium: a link there is not
// followed, and a FIFO or a device is not read.
function mediaFiles(names, mediaFolder) {
  const files = new Map();
  for (const name of names) {
    if (!mediaFolder)
      throw new RenderFailure(`Medium ${quoted(name)} is needed but TARNWICK_MEDIA_PATH is not set.`);
    const file = path.join(mediaFolder, name);
    let stat = null;
    try {
      stat = fs.lstatSync(file);
    } catch {
      stat = null;
    }
    if (!stat?.isFile())
      throw new RenderFailure(`Medium ${quoted(name)} is missing from the media folder.`);
    files.set(name, file);
  }
  return files;
}

// The regular files of the public folder, by relative path; links, hidden and
// oddly named entries are left out.
function publicFiles(folder, prefix = '') {
  const files = [];
  let entries = [];
  try {
    entries = fs.readdirSync(folder, { withFileTypes: true });
  } catch {
    return files;
  }
  for (const entry of entries) {
    if (!isSegment(entry.name) || entry.name.startsWith('.'))
      continue;
    const relative = prefix + entry.name;
    if (entry.isDirectory())
      files.push(...publicFiles(path.join(folder, entry.name), `${relative}/`));
    else if (entry.isFile())
      files.push([relative, path.join(folder, entry.name)]);
  }
  return files;
}

// The public trips in their listing order: by the year and position of each
// trip's "listing" (as the console's public trip list sets them from the
// catalogue), trips without one after the others; equal positions keep the
// snapshot's order.
export function listedTrips(trips) {
  const position = (trip) => {
    const listing = trip.listing;
    const listed = listing !== null && typeof listing === 'object' && Number.isInteger(listing.year) &&
      Number.isInteger(listing.order);
    return listed ? [0, listing.year, listing.order] : [1, 0, 0];
  };
  return trips.map((trip, index) => ({ trip, index, key: position(trip) }))
    .sort((a, b) => a.key[0] - b.key[0] || a.key[1] - b.key[1] || a.key[2] - b.key[2] || a.index - b.index)
    .map((entry) => entry.trip);
}

// Renders `snapshot` into `outputFolder`; `assets` holds the renderer's own
// folders (`publicFolder`, `styleSheet`), `mediaFolder` the media by name.
export function renderSite(snapshot, { outputFolder, mediaFolder, publicFolder, styleSheet }) {
  checkSnapshot(snapshot);
  const planned = planPages(snapshot);
  const addresses = new Map(planned.filter((page) => typeof page.documentId === 'string')
    .map((page) => [page.documentId, page.segments]));

  const usedMedia = new Set();
  const trips = listedTrips(snapshot.trips);
  const built = planned.map((entry) => {
    const depth = entry.segments.length;
    // The site's copy of a library medium, which the site then holds.
    const medium = (name) => {
      usedMedia.add(name);
      return `${rootFrom(depth)}media/uploads/${name}`;
    };
    const context = {
      depth,
      trips,
      address: (id) => addresses.get(id) ?? null,
      image: (src) => {
        const name = mediaName(src, (bad) => {
          throw new RenderFailure(`${entry.owner} refers to ${quoted(MEDIA_PREFIX + bad)}, which is not a media name.`);
        }) ?? addressedMediaName(src);
        if (name !== null)
          return medium(name);
        const file = fileSegments(src);
        return file === null ? null : rootFrom(depth) + file.join('/');
      },
      link: (href) => {
        const name = linkedMediaName(href);
        return name !== null ? medium(name) : linkHref(href, depth);
      },
    };
    const main = entry.build(context);
    const title = plainText(entry.title ?? titleOf(snapshot, entry)) || 'Tarnwick';
    return { file: pageFile(entry.segments), html: document(title, main, snapshot.frame, context) };
  });
  const media = mediaFiles(usedMedia, mediaFolder);

  const output = OutputFolder.create(outputFolder);
  for (const [relative, file] of publicFiles(publicFolder))
    output.write(relative, fs.readFileSync(file));
  for (const [name, file] of media)
    output.write(`media/uploads/${name}`, fs.readFileSync(file));
  output.write('site.css', fs.readFileSync(styleSheet));
  for (const page of built)
    output.write(page.file, page.html);
  output.write(MANIFEST_FILE, `${JSON.stringify({ files: output.files() }, null, 2)}\n`);
  return output;
}

function titleOf(snapshot, entry) {
  const content = [snapshot.home, ...snapshot.trips, ...snapshot.pages, ...snapshot.listings]
    .find((candidate) => candidate.id === entry.documentId);
  return content?.title ?? (entry.address === TRIPS_ADDRESS ? 'Trips' : '');
}
