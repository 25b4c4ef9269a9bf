// Site addresses and the links and files made from them. Every address that
// becomes a file name passes through here: only plain segments of a small
// character set, never ".", ".." or an empty segment.

// One segment of a page address, a slug or a file of the site: letters,
// digits and ".", "_", "~", "-" only (the console makes slugs such as
// "-3f9c0a1b" from a title without Latin letters), never "." or "..".
const SEGMENT = /^[A-Za-z0-9._~-]+$/;
const MAX_SEGMENT = 120;
const MAX_ADDRESS = 1000;

// The media-name pattern of the console's media library.
export const MEDIA_NAME = /^[a-f0-9]{64}\.(jpg|jpeg|png|webp|gif|avif|mp4|webm)$/;
export const MEDIA_PREFIX = '/media/uploads/';
const VIDEO_NAME = /\.(mp4|webm)$/;

export function isSegment(text) {
  return typeof text === 'string' && text.length <= MAX_SEGMENT && SEGMENT.test(text) &&
    text !== '.' && text !== '..';
}

// The segments of a plain page address ("/", "/about/", "/about"), or null.
export function pageSegments(address) {
  if (typeof address !== 'string' || !address.startsWith('/') || address.length > MAX_ADDRESS)
    return null;
  if (address === '/')
    return [];
  const inner = address.endsWith('/') ? address.slice(1, -1) : address.slice(1);
  const segments = inner.split('/');
  return segments.every(isSegment) ? segments : null;
}

// The canonical form of an address's segments: "/" or "/a/b/".
export function addressOf(segments) {
  return segments.length === 0 ? '/' : `/${segments.join('/')}/`;
}

// The output file of a page.
export function pageFile(segments) {
  return [...segments, 'index.html'].join('/');
}

// The segments of a file of the site: "/images/logo.svg" or "assets/x.png", or null.
export function fileSegments(sitePath) {
  if (typeof sitePath !== 'string' || sitePath.length > MAX_ADDRESS)
    return null;
  const inner = sitePath.startsWith('/') ? sitePath.slice(1) : sitePath;
  if (!sitePath.startsWith('/') && !sitePath.startsWith('assets/'))
    return null;
  const segments = inner.split('/');
  return segments.every(isSegment) ? segments : null;
}

// The media name of a media reference ("/media/uploads/<name>"), null when
// `src` is no media reference. A reference whose name breaks the media-name
// pattern fails.
export function mediaName(src, fail) {
  if (typeof src !== 'string' || !src.startsWith(MEDIA_PREFIX))
    return null;
  const name = src.slice(MEDIA_PREFIX.length);
  if (!MEDIA_NAME.test(name))
    fail(name);
  return name;
}

// The media name of the library medium that a link names: a media reference or
// a full address of one; null for anything else, a broken name included.
export function linkedMediaName(href) {
  const text = typeof href === 'string' ? href.trim() : '';
  if (text.startsWith(MEDIA_PREFIX)) {
    const name = text.slice(MEDIA_PREFIX.length);
    return MEDIA_NAME.test(name) ? name : null;
  }
  return addressedMediaName(text);
}

// The media name of a full address of a library medium, as the media library
// copies it ("https://<site>/media/uploads/<name>"), null for any other text.
// A media name is the SHA-256 of the medium's bytes, so the site's own copy
// shows the same medium.
export function addressedMediaName(text) {
  if (typeof text !== 'string' || !/^https?:\/\//i.test(text.trim()))
    return null;
  let url;
  try {
    url = new URL(text.trim());
  } catch {
    return null;
  }
  if (url.search !== '' || url.hash !== '' || !url.pathname.startsWith(MEDIA_PREFIX))
    return null;
  const name = url.pathname.slice(MEDIA_PREFIX.length);
  return MEDIA_NAME.test(name) ? name : null;
}

export function isVideo(name) {
  return VIDEO_NAME.test(name);
}

// The way from a page `depth` segments deep back to the site's root folder.
export function rootFrom(depth) {
  return '../'.repeat(depth);
}

// A link from a page `depth` segments deep to the page at `segments`; it names
// index.html so that the site also opens from disk.
export function pageLink(depth, segments) {
  return rootFrom(depth) + pageFile(segments);
}

const SAFE_SUFFIX = /^[?#][A-Za-z0-9._~!$&'()*+,;=:@/?%-]*$/;
const SCHEME_LINK = /^(https?:\/\/|mailto:|tel:)/i;

// The href of a link written by an editor, made relative to a page `depth`
// segments deep; null when the link may not be followed (another scheme, a
// malformed address), and the link then shows as plain text.
export function linkHref(href, depth) {
  if (typeof href !== 'string')
    return null;
  const text = href.trim();
  if (text === '' || /[\u0000-\u0020\u007f]/.test(text))
    return null;
  if (SCHEME_LINK.test(text)) {
    if (/^https?:/i.test(text)) {
      try {
        const url = new URL(text);
        return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : null;
      } catch {
        return null;
      }
    }
    return text;
  }
  if (!text.startsWith('/') || text.startsWith('//'))
    return null;
  const cut = text.search(/[?#]/);
  const path = cut < 0 ? text : text.slice(0, cut);
  let suffix = cut < 0 ? '' : text.slice(cut);
  if (suffix !== '' && !SAFE_SUFFIX.test(suffix))
    suffix = '';
  const last = path.slice(path.lastIndexOf('/') + 1);
  if (last.includes('.') && !path.endsWith('/')) {
    const file = fileSegments(path);
    return file ? rootFrom(depth) + file.join('/') + suffix : null;
  }
  const segments = pageSegments(path);
  return segments ? pageLink(depth, segments) + suffix : null;
}
