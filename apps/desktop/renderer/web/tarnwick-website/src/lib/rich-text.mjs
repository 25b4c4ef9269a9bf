// Rich texts ("tiptap-v1" documents) as HTML: headings, paragraphs, lists,
// quotes, emphasis and links. A node or mark we do not know shows its content;
// a link that may not be followed shows as plain text.

import { escape, element, linkOr } from './html.mjs';

export function isRichText(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value) &&
    value.format === 'tiptap-v1' && value.document !== null && typeof value.document === 'object';
}

const BLOCKS = {
  paragraph: 'p',
  blockquote: 'blockquote',
  bulletList: 'ul',
  orderedList: 'ol',
  listItem: 'li',
  codeBlock: 'pre',
};

const MARKS = { bold: 'strong', italic: 'em', strike: 's', code: 'code', underline: 'u' };

function children(node) {
  return Array.isArray(node?.content) ? node.content : [];
}

// The HTML of one node, its links made by the page context (`page.link`).
function nodeHtml(node, page) {
  if (node === null || typeof node !== 'object')
    return '';
  const inner = () => children(node).map((child) => nodeHtml(child, page)).join('');
  switch (node.type) {
    case 'text':
      return marked(escape(node.text), node.marks, page);
    case 'hardBreak':
      return '<br>';
    case 'horizontalRule':
      return '<hr>';
    case 'heading': {
      const level = Math.min(6, Math.max(2, Number.isInteger(node.attrs?.level) ? node.attrs.level + 1 : 2));
      return `<h${level}>${inner()}</h${level}>`;
    }
    default: {
      const tag = BLOCKS[node.type];
      if (tag)
        return `<${tag}>${inner()}</${tag}>`;
      // Unknown nodes show their content, or their own text.
      return typeof node.text === 'string' ? escape(node.text) : inner();
    }
  }
}

function marked(html, marks, page) {
  if (!Array.isArray(marks))
    return html;
  let out = html;
  for (const mark of marks) {
    if (mark?.type === 'link') {
      out = linkOr(page.link(mark.attrs?.href), out);
    } else if (MARKS[mark?.type]) {
      const tag = MARKS[mark.type];
      out = `<${tag}>${out}</${tag}>`;
    }
  }
  return out;
}

// The document as block HTML.
export function richHtml(value, page) {
  if (!isRichText(value))
    return '';
  return element('div', { class: 'rich' }, nodeHtml(value.document, page));
}

// The document's text as inline HTML (for titles): paragraphs joined by line breaks.
export function richInline(value, page) {
  if (!isRichText(value))
    return '';
  const blocks = children(value.document);
  return blocks.map((block) => children(block).map((child) => nodeHtml(child, page)).join('')).join('<br>');
}

// The document's plain text, for <title> and image descriptions.
export function richPlain(value) {
  if (!isRichText(value))
    return '';
  const walk = (node) => (typeof node?.text === 'string' ? node.text : children(node).map(walk).join(''));
  return children(value.document).map(walk).join(' ').trim();
}
