// Builds the editor page into one self-contained HTML file: the bundled
// script and the style sheet are inlined, nothing is loaded from anywhere.
//   node build.mjs <output.html>
// Runs offline from node_modules (installed by scripts/setup with `npm ci`).
import { createHash } from 'node:crypto';
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const output = resolve(process.argv[2] ?? join(here, 'dist', 'rich-text-editor.html'));

// The placeholders the console fills in, each exactly once, before the bundle.
const PLACEHOLDERS = ['window.inlineEditing=false;', '__TARNWICK_ORIGIN__', '__TARNWICK_CONTENT__'];
// The mode script as it stands in either mode; both are allowed to run.
const MODE_SCRIPTS = ['window.inlineEditing=false;', 'window.inlineEditing=true;'];

function scriptHash(text) {
    return `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;
}

function count(text, part) {
    return text.split(part).length - 1;
}

function fail(message) {
    console.error(`rich-text editor page: ${message}`);
    process.exit(1);
}

let esbuild;
try {
    esbuild = await import('esbuild');
} catch {
    fail('esbuild is not installed here; run scripts/setup (npm ci) first');
}

const bundle = await esbuild.build({
    entryPoints: [join(here, 'src', 'main.js')],
    bundle: true,
    minify: true,
    format: 'iife',
    platform: 'browser',
    // The Chromium inside Qt WebEngine 6.4.
    target: ['chrome102'],
    write: false,
    metafile: true,
    logLevel: 'warning',
});
const script = bundle.outputFiles[0].text.trimEnd();

const css = await esbuild.transform(await readFile(join(here, 'src', 'style.css'), 'utf8'), {
    loader: 'css',
    minify: true,
});
const style = css.code.trimEnd();

for (const part of [...PLACEHOLDERS, '__TARNWICK_']) {
    if (script.includes(part) || style.includes(part)) fail(`the bundle must not contain "${part}"`);
}
if (/<\/script|<!--/i.test(script)) fail('the bundle would end its script element early');
if (/<\/style/i.test(style)) fail('the style sheet would end its element early');

const policy = [
    "default-src 'none'",
    `script-src ${[...MODE_SCRIPTS, script].map(scriptHash).join(' ')}`,
    "style-src 'unsafe-inline'",
    "base-uri 'none'",
    "form-action 'none'",
].join('; ');

// The packages inside the bundle and their licences, noted in the page.
async function bundledPackages() {
    const names = new Set();
    for (const input of Object.keys(bundle.metafile.inputs)) {
        const match = /node_modules\/((?:@[^/]+\/)?[^/]+)\//.exec(input);
        if (match) names.add(match[1]);
    }
    const lines = [];
    for (const name of [...names].sort()) {
        const manifest = JSON.parse(await readFile(join(here, 'node_modules', name, 'package.json'), 'utf8'));
        lines.push(`  ${name} ${manifest.version} (${manifest.license ?? 'see package'})`);
    }
    return lines.join('\n').replaceAll('--', '- -');
}

const template = await readFile(join(here, 'src', 'page.html'), 'utf8');
const page = template
    .replace('{{CONTENT_SECURITY_POLICY}}', () => policy)
    .replace('{{STYLE}}', () => style)
    .replace('{{SCRIPT}}', () => script)
    .replace('{{PACKAGES}}', await bundledPackages());

const bundleAt = page.indexOf(script);
for (const placeholder of PLACEHOLDERS) {
    if (count(page, placeholder) !== 1) fail(`"${placeholder}" must appear exactly once`);
    if (page.indexOf(placeholder) > bundleAt) fail(`"${placeholder}" must come before the bundle`);
}

await mkdir(dirname(output), { recursive: true });
await writeFile(output, page, 'utf8');
