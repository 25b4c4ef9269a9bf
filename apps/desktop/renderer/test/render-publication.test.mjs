import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import * as fs from 'node:fs';
import * as path from 'node:path';
import { test } from 'node:test';
import { spawnSync } from 'node:child_process';
import { filesBelow, mediaFolderFor, render, renderScript, sampleSnapshot, temporaryFolder } from '../test-support/renderer-runs.mjs';

const richText = (...nodes) => ({ format: 'tiptap-v1', document: { type: 'doc', content: nodes } });
const textNode = (text, marks) => (marks ? { type: 'text', text, marks } : { type: 'text', text });
const paragraph = (...nodes) => ({ type: 'paragraph', content: nodes });

function textPage(id, pathValue, body, title = 'A page') {
  return { id, template: 'text-page', title, path: pathValue, body };
}

// The media name of the sample home page's hero image.
const heroName = (snapshot) => snapshot.home.hero_image.src.slice('/media/uploads/'.length);

function renderOne(t, snapshot) {
  const work = temporaryFolder(t);
  const output = path.join(work, 'site', 'out');
  const result = render(snapshot, { work, output });
  return { ...result, work, output };
}

test('the sample website gives every expected address, its media and a manifest of every file', (t) => {
  const snapshot = sampleSnapshot();
  const { status, stderr, output } = renderOne(t, snapshot);
  assert.equal(status, 0, stderr);
  const files = filesBelow(output);
  const expected = ['index.html', 'trips/index.html', 'site.css', 'images/logo.svg', 'images/logo-light.svg',
    'images/instagram.svg',
    ...snapshot.trips.map((trip) => `trips/${trip.slug}/index.html`),
    ...snapshot.pages.map((page) => `${page.path.slice(1)}index.html`),
    ...snapshot.listings.filter((listing) => listing.path !== '/trips/').map((listing) => `${listing.path.slice(1)}index.html`),
    `media/uploads/${heroName(snapshot)}`];
  for (const file of expected)
    assert.ok(files.includes(file), `${file} is missing`);

  const manifest = JSON.parse(fs.readFileSync(path.join(output, '_tarnwick/render-manifest.json'), 'utf8'));
  assert.deepEqual(manifest.files.map((entry) => entry.path.slice(1)),
    files.filter((file) => file !== '_tarnwick/render-manifest.json'));
  const home = manifest.files.find((entry) => entry.path === '/index.html');
  const bytes = fs.readFileSync(path.join(output, 'index.html'));
  assert.deepEqual(home, { path: '/index.html', size: bytes.length, sha256: createHash('sha256').update(bytes).digest('hex') });

  const homeHtml = bytes.toString('utf8');
  assert.match(homeHtml, /<h1>Medicine in the wild<\/h1>/);
  assert.match(homeHtml, /href="trips\/index.html">See the trips</);
  assert.match(homeHtml, /href="team\/index.html">Our team</);
  assert.ok(homeHtml.includes(`src="media/uploads/${heroName(snapshot)}"`));
  assert.match(homeHtml, /Do the trips carry CME credits\?/);
  const trip = fs.readFileSync(path.join(output, 'trips/bighorn-wilderness/index.html'), 'utf8');
  assert.match(trip, /href="..\/..\/site.css"/);
  assert.match(trip, /<h2>Itinerary<\/h2>/);
  assert.match(trip, /href="..\/..\/privacy\/index.html">Privacy</);
  const trips = fs.readFileSync(path.join(output, 'trips/index.html'), 'utf8');
  assert.match(trips, /<h1>Trips<\/h1>/);
  assert.match(trips, /Every trip we run\./);
});

test('texts are escaped, links only to safe addresses, unknown nodes show their text', (t) => {
  const snapshot = sampleSnapshot();
  snapshot.pages.push(textPage('page-hostile', '/hostile/', richText(
    paragraph(textNode('run me', [{ type: 'link', attrs: { href: 'javascript:alert(1)' } }])),
    paragraph(textNode('mail us', [{ type: 'link', attrs: { href: 'mailto:team@example.org' } }])),
    { type: 'mysteryWidget', content: [textNode('still readable')] },
    paragraph(textNode('marked', [{ type: 'sparkle' }])),
  ), '<script>alert(1)</script>'));
  const { status, stderr, output } = renderOne(t, snapshot);
  assert.equal(status, 0, stderr);
  const html = fs.readFileSync(path.join(output, 'hostile/index.html'), 'utf8');
  assert.ok(!html.includes('<script>'));
  assert.ok(html.includes('<h1>&lt;script&gt;alert(1)&lt;/script&gt;</h1>'));
  assert.ok(html.includes('<title>&lt;script&gt;alert(1)&lt;/script&gt;</title>'));
  assert.ok(!html.includes('javascript:'));
  assert.ok(html.includes('<span>run me</span>'));
  assert.ok(html.includes('<a href="mailto:team@example.org">mail us</a>'));
  assert.ok(html.includes('still readable'));
  assert.ok(html.includes('marked'));
});

test('the home page shows its postcard photos and postcard note', (t) => {
  const snapshot = sampleSnapshot();
  const { status, stderr, output } = renderOne(t, snapshot);
  assert.equal(status, 0, stderr);
  const html = fs.readFileSync(path.join(output, 'index.html'), 'utf8');
  const postcards = Object.values(snapshot.home.postcard_images);
  assert.ok(postcards.length >= 2);
  for (const photo of postcards) {
    const src = photo.src.replace(/^\//, '');
    assert.ok(html.includes(`<img class="postcard" src="${src}" alt="${photo.alt}"`), src);
    if (photo.src.startsWith('/media/uploads/'))
      assert.ok(fs.existsSync(path.join(output, src)), src);
  }
  assert.match(html, /Wish you were here\./);
});

test('a medium linked from rich text or named by its full address is served from the site', (t) => {
  const snapshot = sampleSnapshot();
  const linked = `${'1'.repeat(64)}.jpg`;
  const addressed = `${'2'.repeat(64)}.png`;
  const addressedLink = `${'3'.repeat(64)}.mp4`;
  snapshot.pages.push(textPage('page-media', '/media-links/', richText(
    paragraph(textNode('the brochure', [{ type: 'link', attrs: { href: `/media/uploads/${linked}` } }])),
    paragraph(textNode('the film', [{ type: 'link', attrs: { href: `https://www.tarnwick.example/media/uploads/${addressedLink}` } }])),
  )));
  snapshot.pages.at(-1).photo = { src: `https://www.tarnwick.example/media/uploads/${addressed}`, alt: 'Copied link' };
  const { status, stderr, output } = renderOne(t, snapshot);
  assert.equal(status, 0, stderr);
  const html = fs.readFileSync(path.join(output, 'media-links/index.html'), 'utf8');
  assert.ok(html.includes(`<a href="../media/uploads/${linked}">the brochure</a>`), html);
  assert.ok(html.includes(`<a href="../media/uploads/${addressedLink}">the film</a>`), html);
  assert.ok(html.includes(`<img src="../media/uploads/${addressed}" alt="Copied link"`), html);
  for (const name of [linked, addressed, addressedLink])
    assert.equal(fs.readFileSync(path.join(output, 'media/uploads', name), 'utf8'), `medium ${name}`);
});

test('slugs and addresses the console makes are rendered', (t) => {
  const snapshot = sampleSnapshot();
  snapshot.trips[0].slug = '-3f9c0a1b'; // the slug of a title without Latin letters or digits
  snapshot.pages.push(textPage('page-dotted', '/_notes/v1.2~draft/', richText(paragraph(textNode('x')))));
  const { status, stderr, output } = renderOne(t, snapshot);
  assert.equal(status, 0, stderr);
  assert.ok(fs.existsSync(path.join(output, 'trips/-3f9c0a1b/index.html')));
  assert.ok(fs.existsSync(path.join(output, '_notes/v1.2~draft/index.html')));
  const trips = fs.readFileSync(path.join(output, 'trips/index.html'), 'utf8');
  assert.ok(trips.includes('href="../trips/-3f9c0a1b/index.html"'), trips);
});

test('the trips list orders the trips by their listing position', (t) => {
  const snapshot = sampleSnapshot();
  const trip = (id, title, listing) => ({ ...snapshot.trips[0], id, slug: id, title, listing });
  snapshot.trips = [
    trip('trip-late', 'Late trip', { year: 2027, order: 301 }),
    trip('trip-unlisted', 'Unlisted trip', null),
    trip('trip-early', 'Early trip', { year: 2026, order: 1102 }),
    trip('trip-spring', 'Spring trip', { year: 2027, order: 215 }),
  ];
  snapshot.home.featured_trip_ids = [];
  const { status, stderr, output } = renderOne(t, snapshot);
  assert.equal(status, 0, stderr);
  const html = fs.readFileSync(path.join(output, 'trips/index.html'), 'utf8');
  const titles = [...html.matchAll(/<span class="card-title">([^<]*)<\/span>/g)].map((match) => match[1]);
  assert.deepEqual(titles, ['Early trip', 'Spring trip', 'Late trip', 'Unlisted trip']);
});

const hostile = [
  ['a parent step', '/../x'],
  ['a parent step inside', '/a/../../b'],
  ['a host', '//host'],
  ['a backslash', '/a\\b'],
  ['a control character', '/a\u0001b/'],
  ['no leading slash', 'a'],
  ['a current-folder step', '/./a/'],
  ['an empty segment', '/a//b/'],
  ['a blank', '/a b/'],
  ['a non-ASCII letter', '/волга/'],
];

for (const [name, address] of hostile) {
  test(`a page address with ${name} fails naming the page and writes nothing`, (t) => {
    const snapshot = sampleSnapshot();
    snapshot.pages.push(textPage('page-bad', address, richText(paragraph(textNode('x')))));
    const { status, stderr, work } = renderOne(t, snapshot);
    assert.equal(status, 1);
    assert.ok(stderr.includes('"page-bad"'), stderr);
    assert.ok(stderr.includes(JSON.stringify(address)), stderr);
    assert.equal(stderr.trim().split('\n').length, 1);
    assert.deepEqual(filesBelow(path.join(work, 'site')), []);
    assert.deepEqual(fs.readdirSync(work).sort(), ['media', 'snapshot.json']);
  });
}

const clashes = [
  ['two pages on one address', (s) => s.pages.push(textPage('page-twin', '/privacy/', null)), ['"page-privacy"', '"page-twin"']],
  ['a supporting page claiming the trips list', (s) => s.pages.push(textPage('page-trips', '/trips/', null)), ['"listing-trips"', '"page-trips"']],
  ['a page without its final slash', (s) => s.pages.push(textPage('page-terms-2', '/terms', null)), ['"page-terms"', '"page-terms-2"']],
  ['a trip slug with a parent step', (s) => { s.trips[0].slug = '..'; }, [`"${sampleSnapshot().trips[0].id}"`, '".."']],
  ['a trip slug of one point', (s) => { s.trips[0].slug = '.'; }, [`"${sampleSnapshot().trips[0].id}"`, '"."']],
  ['an empty trip slug', (s) => { s.trips[0].slug = ''; }, [`"${sampleSnapshot().trips[0].id}"`, '""']],
];

for (const [name, change, named] of clashes) {
  test(`${name} fails naming both and writes nothing`, (t) => {
    const snapshot = sampleSnapshot();
    change(snapshot);
    const { status, stderr, work } = renderOne(t, snapshot);
    assert.equal(status, 1);
    for (const part of named)
      assert.ok(stderr.includes(part), `${part} not in ${stderr}`);
    assert.deepEqual(filesBelow(path.join(work, 'site')), []);
  });
}

for (const [kind, replace] of [
  ['missing', () => {}],
  ['a link to a file', (file, work) => {
    fs.writeFileSync(path.join(work, 'outside'), 'a file of the user\'s');
    fs.symlinkSync(path.join(work, 'outside'), file);
  }],
  ['a FIFO', (file) => spawnSync('mkfifo', [file])],
]) {
  test(`a medium that is ${kind} fails naming it`, (t) => {
    const snapshot = sampleSnapshot();
    const work = temporaryFolder(t);
    const media = mediaFolderFor(snapshot, path.join(work, 'media'));
    const missing = heroName(snapshot);
    fs.rmSync(path.join(media, missing));
    replace(path.join(media, missing), work);
    const { status, stderr } = render(snapshot, { work, output: path.join(work, 'out'), media, makeMedia: false });
    assert.equal(status, 1);
    assert.equal(stderr, `Medium "${missing}" is missing from the media folder.\n`);
    assert.ok(!fs.existsSync(path.join(work, 'out')));
  });
}

test('a media reference that is no media name fails', (t) => {
  const snapshot = sampleSnapshot();
  snapshot.home.hero_image.src = '/media/uploads/../../etc/passwd';
  const { status, stderr } = renderOne(t, snapshot);
  assert.equal(status, 1);
  assert.match(stderr, /not a media name/);
});

test('nothing is written through a link in the output folder', (t) => {
  const work = temporaryFolder(t);
  const outside = path.join(work, 'outside');
  const output = path.join(work, 'out');
  fs.mkdirSync(outside);
  fs.mkdirSync(output);
  fs.symlinkSync(outside, path.join(output, 'trips'));
  const { status, stderr } = render(sampleSnapshot(), { work, output });
  assert.equal(status, 1);
  assert.match(stderr, /through a link/);
  assert.deepEqual(fs.readdirSync(outside), []);
});

test('an output folder that cannot be made gives the system\'s reason', (t) => {
  const work = temporaryFolder(t);
  fs.writeFileSync(path.join(work, 'a-file'), '');
  const { status, stderr } = render(sampleSnapshot(), { work, output: path.join(work, 'a-file', 'site') });
  assert.equal(status, 1);
  assert.match(stderr, /^Cannot create the output folder ".*a-file\/site": ENOTDIR\.\n$/);
});

test('an output folder on a read-only disk says so rather than ENOENT', (t) => {
  // A read-only tmpfs mounted in a mount namespace of the run's own.
  if (spawnSync('unshare', ['--map-root-user', '--mount', 'true']).status !== 0) {
    t.skip('no mount namespace can be made here');
    return;
  }
  const work = temporaryFolder(t);
  const readOnly = path.join(work, 'read-only');
  fs.mkdirSync(readOnly);
  const snapshot = sampleSnapshot();
  const input = path.join(work, 'snapshot.json');
  fs.writeFileSync(input, JSON.stringify(snapshot));
  const media = mediaFolderFor(snapshot, path.join(work, 'media'));
  const script = 'mount -t tmpfs -o ro tmpfs "$1" && exec "$2" "$3" --input "$4" --output "$1/export/site"';
  const result = spawnSync('unshare', ['--map-root-user', '--mount', 'sh', '-c', script, 'sh', readOnly,
    process.execPath, renderScript, input], { env: { ...process.env, TARNWICK_MEDIA_PATH: media }, encoding: 'utf8' });
  assert.equal(result.status, 1, result.stderr);
  assert.match(result.stderr, /^Cannot create the output folder ".*read-only\/export\/site": EROFS\.\n$/);
});

test('a snapshot of another contract is refused', (t) => {
  const snapshot = sampleSnapshot();
  snapshot.contract_version = 'website-snapshot-v3';
  const { status, stderr } = renderOne(t, snapshot);
  assert.equal(status, 1);
  assert.match(stderr, /not a website-snapshot-v4 document/);
});
