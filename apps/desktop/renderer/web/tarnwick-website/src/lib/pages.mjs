// The pages of the site as HTML. Every builder takes a page context:
//   depth      how many segments deep the page lies (links are relative to it)
//   image(src) the relative source of an image reference, or null
//   address(documentId) the segments of a document's page, or null
//   trips      the public trips of the snapshot, in order

import { element, escape, isText, lines, linkOr } from './html.mjs';
import { isRichText, richHtml, richInline, richPlain } from './rich-text.mjs';
import { isVideo, pageLink, rootFrom } from './site-address.mjs';

const isObject = (value) => value !== null && typeof value === 'object' && !Array.isArray(value);
const list = (value) => (Array.isArray(value) ? value : []);

// Text or rich text as inline HTML.
function inlineText(value, page) {
  if (isRichText(value))
    return richInline(value, page);
  return isText(value) ? lines(value) : '';
}

// Text or rich text as plain text.
export function plainText(value) {
  if (isRichText(value))
    return richPlain(value);
  return typeof value === 'string' ? value.trim() : '';
}

function heading(level, value, page, attributes = {}) {
  const inner = inlineText(value, page);
  return inner ? element(`h${level}`, attributes, inner) : '';
}

function paragraph(value, page, className) {
  if (isRichText(value))
    return richHtml(value, page);
  return isText(value) ? element('p', { class: className }, lines(value)) : '';
}

// An image or video of the content ({src, alt}); nothing when it has no usable source.
export function media(image, page, className) {
  if (!isObject(image))
    return '';
  const src = page.image(image.src);
  if (src === null)
    return '';
  const alt = typeof image.alt === 'string' ? image.alt : '';
  if (isVideo(src))
    return element('video', { class: className, src, controls: true, preload: 'metadata', 'aria-label': alt || null });
  return `<img${className ? ` class="${escape(className)}"` : ''} src="${escape(src)}" alt="${escape(alt)}" loading="lazy">`;
}

function documentLink(documentId, page) {
  const segments = page.address(documentId);
  return segments === null ? null : pageLink(page.depth, segments);
}

// A link of the frame: {document_id} leads to that document's page, {href} to
// the address; anything else, or an unknown document, shows the label as text.
function frameHref(target, page) {
  if (!isObject(target))
    return null;
  if (typeof target.document_id === 'string')
    return documentLink(target.document_id, page);
  return page.link(target.href);
}

function frameLink(link, page, inner = escape(link?.label)) {
  const href = frameHref(link?.target, page);
  const external = href !== null && /^https?:/i.test(href);
  return linkOr(href, inner, external ? { rel: 'noopener noreferrer' } : {});
}

function menu(frame, page) {
  const items = list(frame.menu).map((item) => {
    const children = list(item?.children);
    const sub = children.length
      ? element('ul', { class: 'submenu' }, children.map((child) => element('li', {}, frameLink(child, page))).join(''))
      : '';
    return element('li', {}, frameLink(item, page) + sub);
  });
  return items.length ? element('nav', { class: 'menu', 'aria-label': 'Main' }, element('ul', {}, items.join(''))) : '';
}

function header(frame, page) {
  const logo = media(frame.header_logo, page, 'logo');
  const label = isText(frame.header_home_label) ? frame.header_home_label : 'Home';
  const home = element('a', { class: 'home', href: pageLink(page.depth, []), 'aria-label': label },
    logo || escape(label));
  return element('header', { class: 'site-header' }, element('div', { class: 'bar' }, home + menu(frame, page)));
}

function footer(frame, page) {
  const groups = list(frame.groups).map((group) => element('div', { class: 'footer-group' },
    heading(2, group?.title, page) +
    element('ul', {}, list(group?.links).map((link) => element('li', {}, frameLink(link, page))).join(''))));
  const socials = list(frame.socials).map((social) => {
    const icon = media(social?.icon, page, 'icon');
    return element('li', {}, frameLink(social, page, icon + element('span', {}, escape(social?.label))));
  });
  const follow = socials.length || isText(frame.follow_heading)
    ? element('div', { class: 'footer-group' }, heading(2, frame.follow_heading, page) +
      element('ul', { class: 'socials' }, socials.join('')))
    : '';
  const logo = media(frame.footer_logo, page, 'logo');
  return element('footer', { class: 'site-footer' }, element('div', { class: 'bar' },
    (logo ? element('div', { class: 'footer-logo' }, logo) : '') +
    element('div', { class: 'footer-groups' }, groups.join('') + follow) +
    paragraph(frame.copyright, page, 'copyright')));
}

// A whole page: the frame around `main`.
export function document(title, main, frame, page) {
  return '<!doctype html>\n' + element('html', { lang: 'en' },
    element('head', {},
      '<meta charset="utf-8">' +
      '<meta name="viewport" content="width=device-width, initial-scale=1">' +
      element('title', {}, escape(title)) +
      `<link rel="stylesheet" href="${escape(rootFrom(page.depth))}site.css">`) +
    element('body', {}, header(frame, page) + element('main', {}, main) + footer(frame, page))) + '\n';
}

// The availability of a trip as visitors read it.
export function availabilityText(trip) {
  const total = trip.total_seats;
  const filled = trip.filled_seats;
  if (Number.isInteger(total) && Number.isInteger(filled)) {
    const remaining = total - filled;
    const threshold = Number.isInteger(trip.limited_spots_threshold) ? trip.limited_spots_threshold : 0;
    if (remaining <= 0)
      return 'Sold out';
    if (remaining <= threshold)
      return `${remaining} ${remaining === 1 ? 'Spot' : 'Spots'} Left!`;
    return 'Available';
  }
  if (trip.availability === 'waitlist')
    return 'Waitlist';
  return trip.availability === 'booking' ? 'Available' : (typeof trip.availability === 'string' ? trip.availability : '');
}

function tripCard(trip, page) {
  const image = media(trip.overview_image, page, 'card-image') || media(list(trip.gallery)[0], page, 'card-image');
  const href = documentLink(trip.id, page);
  return element('li', { class: 'card' }, linkOr(href,
    image + element('span', { class: 'card-title' }, inlineText(trip.title, page)) +
    element('span', { class: 'card-date' }, escape(trip.date_label)) +
    element('span', { class: 'card-availability' }, escape(availabilityText(trip)))));
}

function tripCards(trips, page) {
  return trips.length ? element('ul', { class: 'cards' }, trips.map((trip) => tripCard(trip, page)).join('')) : '';
}

function section(className, inner) {
  return inner ? element('section', { class: className }, inner) : '';
}

// The postcards of the home page: each photo of "postcard_images" and the note under them.
function postcards(home, page) {
  const photos = isObject(home.postcard_images)
    ? Object.values(home.postcard_images).map((photo) => media(photo, page, 'postcard')).filter(Boolean)
    : [];
  return (photos.length ? element('div', { class: 'postcard-photos' }, photos.join('')) : '') +
    paragraph(home.postcard_note, page, 'postcard-note');
}

export function homePage(home, page) {
  const buttons = list(home.buttons).map((button) =>
    linkOr(page.link(button?.href), escape(button?.label), { class: 'button' }));
  const tiles = list(home.tiles).map((tile) => element('li', { class: 'tile' },
    linkOr(page.link(tile?.href), media(tile?.image, page) + element('span', {}, escape(tile?.label)))));
  const byId = new Map(page.trips.map((trip) => [trip.id, trip]));
  const featured = list(home.featured_trip_ids).map((id) => byId.get(id)).filter(Boolean);
  const faqs = list(home.faqs).map((faq) => element('div', { class: 'faq' },
    heading(3, faq?.question, page) + paragraph(faq?.answer, page)));
  const insurance = isObject(home.insurance) ? home.insurance : {};
  const insuranceLink = page.link(insurance.href);
  return [
    section('hero', media(home.hero_image, page, 'hero-image') +
      element('div', { class: 'hero-text' }, heading(1, home.title, page) + paragraph(home.subtitle, page, 'lead') +
        (buttons.length ? element('div', { class: 'buttons' }, buttons.join(' ')) : ''))),
    section('tiles', tiles.length ? element('ul', { class: 'tile-list' }, tiles.join('')) : ''),
    section('postcards', postcards(home, page)),
    section('featured', featured.length
      ? heading(2, home.trips_title, page) + paragraph(home.trips_subtitle, page, 'lead') + tripCards(featured, page)
      : ''),
    section('faqs', faqs.length
      ? paragraph(home.faq_eyebrow, page, 'eyebrow') + heading(2, home.faq_title, page) +
        paragraph(home.faq_subtitle, page, 'lead') + faqs.join('')
      : ''),
    section('insurance', heading(2, insurance.title, page) + media(insurance.image, page) +
      (insuranceLink !== null ? element('p', {}, element('a', { href: insuranceLink }, escape(insuranceLink))) : '')),
  ].join('');
}

// The trips list: the title and texts of its listing, then every public trip.
export function tripsPage(listing, page) {
  const title = listing ? heading(1, listing.title, page) : element('h1', {}, 'Trips');
  const texts = listing ? contentHtml(listing, page, LISTING_KEYS) : '';
  return title + texts + (page.trips.length ? tripCards(page.trips, page) : element('p', {}, 'No trips are open right now.'));
}

function block(entry, page) {
  if (!isObject(entry))
    return '';
  if (entry.kind === 'link') {
    const href = page.link(entry.href);
    const inner = richInline(entry.content, page);
    return element('p', { class: 'block-link' }, linkOr(href, inner, { class: 'button' }));
  }
  return richHtml(entry.content, page);
}

export function tripPage(trip, page) {
  const gallery = list(trip.gallery).map((image) => media(image, page)).filter(Boolean);
  const aside = list(trip.overview_aside).map((entry) => block(entry, page)).join('');
  const waitlist = page.link(trip.waitlist_url);
  const sections = list(trip.sections).map((part) => element('section', { class: 'trip-section' },
    heading(2, part?.label, page) + list(part?.blocks).map((entry) => block(entry, page)).join('')));
  return heading(1, trip.title, page) +
    element('p', { class: 'trip-facts' },
      element('span', {}, escape(trip.date_label)) + ' ' +
      element('span', { class: 'availability' }, escape(availabilityText(trip)))) +
    (waitlist !== null && isText(trip.cta_label) ? element('p', {}, element('a', { class: 'button', href: waitlist }, escape(trip.cta_label))) : '') +
    (gallery.length ? element('div', { class: 'gallery' }, gallery.join('')) : '') +
    element('div', { class: 'overview' }, media(trip.overview_image, page, 'overview-image') +
      (aside ? element('aside', {}, aside) : '')) +
    sections.join('');
}

// Keys that carry no text for visitors.
const TECHNICAL_KEYS = new Set(['id', 'template', 'path', 'slug', 'type', 'kind', 'key', 'format', 'required',
  'placeholder', 'href', 'src', 'target', 'document_id', 'new_tab', 'profile_slug', 'contract_version']);
const TITLE_KEYS = new Set(['title', 'name', 'heading', 'question', 'label']);
const LISTING_KEYS = new Set(['title']);
const PAGE_KEYS = new Set(['title']);

function isTechnical(key) {
  return TECHNICAL_KEYS.has(key) || /(_id|_ids|_url|_position|_index|_slug)$/.test(key);
}

// A value of a page in reading order: texts, rich texts, images, links and lists.
function valueHtml(key, value, page, level) {
  if (isTechnical(key) || value === null || value === undefined)
    return '';
  if (typeof value === 'string')
    return TITLE_KEYS.has(key) ? heading(Math.min(level, 6), value, page) : paragraph(value, page);
  if (Array.isArray(value)) {
    const items = value.map((item) => valueHtml('', item, page, level)).filter(Boolean);
    return items.length ? element('ul', { class: 'items' }, items.map((item) => element('li', {}, item)).join('')) : '';
  }
  if (!isObject(value))
    return '';
  if (isRichText(value))
    return TITLE_KEYS.has(key) ? heading(Math.min(level, 6), value, page) : richHtml(value, page);
  if ('src' in value)
    return media(value, page);
  if ('label' in value && 'href' in value)
    return element('p', {}, linkOr(page.link(value.href), escape(value.label), { class: 'button' }));
  const inner = contentHtml(value, page, new Set(), level + 1);
  return inner ? element('div', { class: 'group' }, inner) : '';
}

function contentHtml(content, page, skip, level = 2) {
  return Object.entries(content).filter(([key]) => !skip.has(key))
    .map(([key, value]) => valueHtml(key, value, page, level)).join('');
}

// A supporting page: its title, then its content in order.
export function supportingPage(content, page) {
  return heading(1, content.title, page) + contentHtml(content, page, PAGE_KEYS);
}

// A listing on its own page.
export function listingPage(listing, page) {
  return heading(1, listing.title, page) + contentHtml(listing, page, LISTING_KEYS);
}
