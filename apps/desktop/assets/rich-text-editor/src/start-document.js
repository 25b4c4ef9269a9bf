// The document tree to start from, taken from what the console filled in: a
// rich-text document {"format": "tiptap-v1", "document": {...}}, or null for
// a new, empty text.
export const EMPTY_DOCUMENT = { type: 'doc', content: [{ type: 'paragraph' }] };

function isObject(value) {
    return value !== null && typeof value === 'object' && !Array.isArray(value);
}

export function readStartDocument(content, format) {
    if (content === null) return EMPTY_DOCUMENT;
    if (!isObject(content) || content.format !== format || !isObject(content.document)) {
        throw new Error(`it is not a "${format}" document.`);
    }
    if (content.document.type !== 'doc') throw new Error('its document has no "doc" root.');
    return content.document;
}
