// The stored document must come out of the editor as it went in: known
// content in the website's own shape, unknown nodes, marks and attributes
// untouched.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { getSchema } from '@tiptap/core';
import { editorExtensions } from '../src/extensions.js';
import { fromEditorDocument, toEditorDocument } from '../src/kept.js';
import { EMPTY_DOCUMENT, readStartDocument } from '../src/start-document.js';

const schema = getSchema(editorExtensions());

// What the editor gives back after loading a stored tree and changing nothing.
function throughEditor(tree) {
    const node = schema.nodeFromJSON(toEditorDocument(tree, schema));
    node.check();
    return fromEditorDocument(node.toJSON(), schema);
}

const text = (value, marks) => (marks ? { type: 'text', marks, text: value } : { type: 'text', text: value });

test('known content keeps its stored shape', () => {
    const tree = {
        type: 'doc',
        content: [
            { type: 'heading', attrs: { level: 2 }, content: [text('What is included')] },
            { type: 'paragraph' },
            {
                type: 'paragraph',
                content: [
                    text('Bold', [{ type: 'bold' }]),
                    text(' and '),
                    text('italic', [{ type: 'italic' }]),
                    text(' with a '),
                    text('link', [{ type: 'link', attrs: { href: 'https://example.org/trips', target: '_blank' } }]),
                ],
            },
            {
                type: 'bulletList',
                content: [{ type: 'listItem', content: [{ type: 'paragraph', content: [text('One')] }] }],
            },
            {
                type: 'orderedList',
                attrs: { start: 3 },
                content: [{ type: 'listItem', content: [{ type: 'paragraph', content: [text('Three')] }] }],
            },
        ],
    };
    assert.deepEqual(throughEditor(tree), tree);
});

test('unknown nodes, marks and attributes pass through unchanged', () => {
    const video = { type: 'video', attrs: { src: '/media/uploads/abc.mp4' }, content: [{ type: 'paragraph' }] };
    const mention = { type: 'mention', attrs: { id: 7, label: 'Ana' } };
    const highlight = { type: 'highlight', attrs: { color: '#ff0' } };
    const tree = {
        type: 'doc',
        content: [
            { type: 'paragraph', attrs: { textAlign: 'center' }, content: [text('Centred')] },
            video,
            {
                type: 'paragraph',
                content: [
                    text('Hi '),
                    mention,
                    text(' there', [{ type: 'bold' }, highlight, { type: 'underlineX' }]),
                ],
            },
            {
                type: 'heading',
                attrs: { level: 3, id: 'h-1' },
                content: [text('Title', [{ type: 'link', attrs: { href: '/about', target: '_blank', rel: 'me' } }])],
            },
        ],
    };
    assert.deepEqual(throughEditor(tree), tree);
});

test('a link made in the editor has exactly the website attributes', () => {
    const node = schema.nodeFromJSON({
        type: 'doc',
        content: [{ type: 'paragraph', content: [{ type: 'text', text: 'x', marks: [{ type: 'link', attrs: { href: '/a' } }] }] }],
    });
    const tree = fromEditorDocument(node.toJSON(), schema);
    assert.deepEqual(tree.content[0].content[0].marks, [{ type: 'link', attrs: { href: '/a', target: '_blank' } }]);
});

test('content the editor cannot hold is refused rather than lost', () => {
    const tree = { type: 'doc', content: [{ type: 'heading', attrs: { level: 2 }, content: [{ type: 'paragraph' }] }] };
    assert.throws(() => schema.nodeFromJSON(toEditorDocument(tree, schema)).check());
});

test('the start document', () => {
    assert.deepEqual(readStartDocument(null, 'tiptap-v1'), EMPTY_DOCUMENT);
    const tree = { type: 'doc', content: [] };
    assert.equal(readStartDocument({ format: 'tiptap-v1', document: tree }, 'tiptap-v1'), tree);
    for (const bad of [
        { format: 'tiptap-v2', document: tree },
        { format: 'tiptap-v1', document: [] },
        { format: 'tiptap-v1' },
        tree,
        'text',
        [],
        { format: 'tiptap-v1', document: { type: 'paragraph' } },
    ]) {
        assert.throws(() => readStartDocument(bad, 'tiptap-v1'), undefined, JSON.stringify(bad));
    }
});
