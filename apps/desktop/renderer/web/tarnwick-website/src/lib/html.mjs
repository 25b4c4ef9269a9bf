// Text into HTML: every text from the snapshot passes through escape().

const ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

export function escape(text) {
  return String(text ?? '').replace(/[&<>"']/g, (c) => ESCAPES[c]);
}

// A text whose line breaks are kept.
export function lines(text) {
  return String(text ?? '').split(/\r\n|\r|\n/).map(escape).join('<br>');
}

export function isText(value) {
  return typeof value === 'string' && value.trim() !== '';
}

// `<tag attrs>inner</tag>`; attribute values are escaped, null ones left out.
export function element(tag, attributes, inner = '') {
  const attrs = Object.entries(attributes ?? {})
    .filter(([, value]) => value !== null && value !== undefined && value !== false)
    .map(([name, value]) => (value === true ? ` ${name}` : ` ${name}="${escape(value)}"`))
    .join('');
  return `<${tag}${attrs}>${inner}</${tag}>`;
}

// A link when `href` may be followed, else the same content as plain text.
export function linkOr(href, inner, attributes = {}) {
  return href === null ? element('span', { class: attributes.class }, inner) : element('a', { ...attributes, href }, inner);
}
