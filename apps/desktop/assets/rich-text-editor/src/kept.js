// Website documents may hold node types, marks and attributes that this page
// does not edit (written by another version of the editor or by hand). They
// travel through the editor untouched: an unknown node becomes an opaque chip
// holding its JSON, an unknown mark a "keptMark" holding its JSON, and unknown
// attributes of known types ride along in the hidden attribute "keptAttrs".
// On the way out everything is put back as it came in.
import { Extension, Mark, Node } from '@tiptap/core';

export const KEPT_BLOCK = 'keptBlock';
export const KEPT_INLINE = 'keptInline';
export const KEPT_MARK = 'keptMark';
export const KEPT_ATTRS = 'keptAttrs';
const KEPT_TYPES = new Set([KEPT_BLOCK, KEPT_INLINE, KEPT_MARK]);

function isObject(value) {
    return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function keptLabel(json) {
    const type = isObject(json) && typeof json.type === 'string' ? json.type : 'unknown';
    return `Kept as is: ${type}`;
}

function keptNodeView(json, tag) {
    const dom = document.createElement(tag);
    dom.className = 'kept-content';
    dom.contentEditable = 'false';
    dom.textContent = keptLabel(json);
    dom.title = 'This part of the document cannot be edited here and is saved unchanged.';
    return { dom };
}

const keptJsonAttribute = {
    json: { default: null, rendered: false },
};

export const KeptBlock = Node.create({
    name: KEPT_BLOCK,
    group: 'block',
    atom: true,
    selectable: true,
    draggable: true,
    addAttributes: () => keptJsonAttribute,
    parseHTML: () => [],
    renderHTML: ({ node }) => ['div', { class: 'kept-content' }, keptLabel(node.attrs.json)],
    addNodeView: () => ({ node }) => keptNodeView(node.attrs.json, 'div'),
});

export const KeptInline = Node.create({
    name: KEPT_INLINE,
    group: 'inline',
    inline: true,
    atom: true,
    selectable: true,
    addAttributes: () => keptJsonAttribute,
    parseHTML: () => [],
    renderHTML: ({ node }) => ['span', { class: 'kept-content' }, keptLabel(node.attrs.json)],
    addNodeView: () => ({ node }) => keptNodeView(node.attrs.json, 'span'),
});

export const KeptMark = Mark.create({
    name: KEPT_MARK,
    // Several different unknown marks may sit on the same text.
    excludes: '',
    inclusive: false,
    addAttributes: () => keptJsonAttribute,
    parseHTML: () => [],
    renderHTML: () => ['span', { class: 'kept-mark' }, 0],
});

// Adds the hidden "keptAttrs" attribute to every node and mark type with
// attributes of its own, so that unknown attributes survive editing.
export const KeptAttributes = Extension.create({
    name: 'keptAttributes',
    addGlobalAttributes() {
        const types = this.extensions
            .filter((extension) => (extension.type === 'node' || extension.type === 'mark'))
            .map((extension) => extension.name)
            .filter((name) => name !== 'text' && !KEPT_TYPES.has(name));
        return [{ types, attributes: { [KEPT_ATTRS]: { default: null, rendered: false, keepOnSplit: false } } }];
    },
});

function splitAttrs(attrs, declared) {
    const known = {};
    const extra = {};
    if (isObject(attrs)) {
        for (const [key, value] of Object.entries(attrs)) {
            if (key !== KEPT_ATTRS && Object.prototype.hasOwnProperty.call(declared, key)) known[key] = value;
            else extra[key] = value;
        }
    }
    if (Object.keys(extra).length > 0 && Object.prototype.hasOwnProperty.call(declared, KEPT_ATTRS)) {
        known[KEPT_ATTRS] = extra;
    }
    return known;
}

function markToEditor(mark, schema) {
    const type = isObject(mark) && typeof mark.type === 'string' ? schema.marks[mark.type] : undefined;
    if (!type || KEPT_TYPES.has(mark.type)) return { type: KEPT_MARK, attrs: { json: mark } };
    const result = { type: mark.type };
    if (mark.attrs !== undefined) result.attrs = splitAttrs(mark.attrs, type.spec.attrs || {});
    return result;
}

function nodeToEditor(node, schema, inlineContext) {
    const type = isObject(node) && typeof node.type === 'string' ? schema.nodes[node.type] : undefined;
    if (!type || KEPT_TYPES.has(node.type) || (node.type === 'text' && typeof node.text !== 'string')) {
        return { type: inlineContext ? KEPT_INLINE : KEPT_BLOCK, attrs: { json: node } };
    }
    const result = { type: node.type };
    if (node.type === 'text') {
        result.text = node.text;
    } else if (node.attrs !== undefined) {
        result.attrs = splitAttrs(node.attrs, type.spec.attrs || {});
    }
    if (Array.isArray(node.marks)) result.marks = node.marks.map((mark) => markToEditor(mark, schema));
    if (Array.isArray(node.content)) {
        result.content = node.content.map((child) => nodeToEditor(child, schema, type.inlineContent));
    }
    return result;
}

// A stored document tree turned into one the editor's schema accepts.
export function toEditorDocument(documentTree, schema) {
    return nodeToEditor(documentTree, schema, false);
}

function attrsFromEditor(attrs, declared) {
    if (!isObject(attrs)) return undefined;
    const result = {};
    for (const [key, value] of Object.entries(attrs)) {
        if (key === KEPT_ATTRS) continue;
        // An attribute left at an empty default says nothing; leave it out.
        if (value === null && declared[key] && declared[key].default === null) continue;
        result[key] = value;
    }
    if (isObject(attrs[KEPT_ATTRS])) Object.assign(result, attrs[KEPT_ATTRS]);
    return Object.keys(result).length > 0 ? result : undefined;
}

function markFromEditor(mark, schema) {
    if (mark.type === KEPT_MARK) return mark.attrs.json;
    const result = { type: mark.type };
    const attrs = attrsFromEditor(mark.attrs, schema.marks[mark.type]?.spec.attrs || {});
    if (attrs !== undefined) result.attrs = attrs;
    return result;
}

function nodeFromEditor(node, schema) {
    if (node.type === KEPT_BLOCK || node.type === KEPT_INLINE) return node.attrs.json;
    const result = { type: node.type };
    const attrs = attrsFromEditor(node.attrs, schema.nodes[node.type]?.spec.attrs || {});
    if (attrs !== undefined) result.attrs = attrs;
    if (Array.isArray(node.content)) result.content = node.content.map((child) => nodeFromEditor(child, schema));
    if (Array.isArray(node.marks)) result.marks = node.marks.map((mark) => markFromEditor(mark, schema));
    if (node.type === 'text') result.text = node.text;
    return result;
}

// The editor's JSON turned back into the stored document tree.
export function fromEditorDocument(editorTree, schema) {
    return nodeFromEditor(editorTree, schema);
}
