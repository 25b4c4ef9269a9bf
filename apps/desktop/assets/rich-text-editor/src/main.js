// The console's rich-text editor page. The console fills in the mode
// (window.inlineEditing), the site origin and the document, and listens for
// the answers on "NativeContent":
//   {"action": "cancel"}
//   {"action": "apply", "content": {"format": "tiptap-v1", "document": {...}}}
// In dialog mode the user answers with Apply or Cancel; inline, every change
// is applied at once.
//
// The console keeps a loaded page for the next editor instead of loading it
// again: between two uses it calls window.tarnwickEditor.close(), which drops
// the document with its undo history and selection (the page keeps its one
// editor, which costs more to make than a document to show), and then
// window.tarnwickEditor.open(content, inlineEditing, use) with the next
// document. Each document shown, the first one filled in included (use 0), is
// reported on the channel (documentShown), so that the console takes answers
// only from the document it handed over.
import { Editor } from '@tiptap/core';
import { EditorState } from '@tiptap/pm/state';
import { editorExtensions } from './extensions.js';
import { fromEditorDocument, toEditorDocument } from './kept.js';
import { createNativeChannel } from './native-channel.js';
import { EMPTY_DOCUMENT, readStartDocument } from './start-document.js';

const FORMAT = 'tiptap-v1';
const channel = createNativeChannel();

function readData(id) {
    const element = document.getElementById(id);
    return JSON.parse(element ? element.textContent : '');
}

const shell = document.getElementById('shell');
const surface = document.getElementById('editor');
const pageError = document.getElementById('page-error');
const applyButton = document.getElementById('apply');
const cancelButton = document.getElementById('cancel');
const linkBar = document.getElementById('link-bar');
const linkAddress = document.getElementById('link-address');
const toolbarButtons = Array.from(document.querySelectorAll('[data-command]'));

let inline = false;
let usable = false;

function showPageError(text) {
    pageError.textContent = text;
    pageError.hidden = false;
}

// One editor serves every document the page is handed: a document is shown
// in a new editor state (made with the editor's plugins), so no undo history
// and no selection of an earlier one carries over.
const editor = new Editor({
    element: surface,
    extensions: editorExtensions(),
    content: null,
    editable: false,
    editorProps: {
        attributes: { class: 'document', 'aria-label': 'Website content', spellcheck: 'true' },
    },
});
editor.on('selectionUpdate', refreshToolbar);
editor.on('transaction', refreshToolbar);
editor.on('update', () => {
    if (inline) apply();
});

function replaceState(documentNode) {
    editor.view.updateState(EditorState.create({ doc: documentNode, plugins: editor.state.plugins }));
}

function emptyDocument() {
    return editor.schema.nodeFromJSON(EMPTY_DOCUMENT);
}

// Leaves nothing of the document shown: no text, no undo history, no
// selection, no link being typed, no error.
function clearEditor() {
    usable = false;
    applyButton.disabled = true;
    editor.setEditable(false, false);
    replaceState(emptyDocument());
    linkBar.hidden = true;
    linkAddress.value = '';
    pageError.hidden = true;
    pageError.textContent = '';
    if (document.activeElement instanceof HTMLElement) document.activeElement.blur();
    window.getSelection()?.removeAllRanges();
    refreshToolbar();
}

// Shows `read()`'s document (a rich-text document or null).
function startEditor(read, inlineEditing) {
    clearEditor();
    inline = inlineEditing === true;
    shell.classList.toggle('inline', inline);
    try {
        const start = readStartDocument(read(), FORMAT);
        const prepared = editor.schema.nodeFromJSON(toEditorDocument(start, editor.schema));
        // Refuse to edit what the editor cannot hold: applying would lose it.
        prepared.check();
        // The document to start from is no step that undo could take back.
        replaceState(prepared);
        usable = true;
        editor.setEditable(true, false);
        // In the dialog the user starts typing at once; inline, the screen keeps its focus.
        if (!inline) editor.commands.focus('start');
    } catch (error) {
        showPageError(`This content cannot be edited here: ${error && error.message ? error.message : error}`);
    }
    applyButton.disabled = !usable;
    refreshToolbar();
}

function currentContent() {
    return { format: FORMAT, document: fromEditorDocument(editor.getJSON(), editor.schema) };
}

function apply() {
    if (usable) channel.post({ action: 'apply', content: currentContent() });
}

function cancel() {
    channel.post({ action: 'cancel' });
}

const commands = {
    paragraph: () => editor.chain().focus().setParagraph().run(),
    heading: () => editor.chain().focus().toggleHeading({ level: 2 }).run(),
    subheading: () => editor.chain().focus().toggleHeading({ level: 3 }).run(),
    bold: () => editor.chain().focus().toggleBold().run(),
    italic: () => editor.chain().focus().toggleItalic().run(),
    bulletList: () => editor.chain().focus().toggleBulletList().run(),
    orderedList: () => editor.chain().focus().toggleOrderedList().run(),
    link: () => openLinkBar(),
    unlink: () => editor.chain().focus().extendMarkRange('link').unsetLink().run(),
    'link-set': () => setLink(),
    'link-close': () => closeLinkBar(),
};

const activeChecks = {
    paragraph: () => editor.isActive('paragraph'),
    heading: () => editor.isActive('heading', { level: 2 }),
    subheading: () => editor.isActive('heading', { level: 3 }),
    bold: () => editor.isActive('bold'),
    italic: () => editor.isActive('italic'),
    bulletList: () => editor.isActive('bulletList'),
    orderedList: () => editor.isActive('orderedList'),
    link: () => editor.isActive('link'),
};

function openLinkBar() {
    linkAddress.value = editor.getAttributes('link').href || '';
    linkBar.hidden = false;
    linkAddress.focus();
    linkAddress.select();
}

function closeLinkBar() {
    linkBar.hidden = true;
    if (usable) editor.commands.focus();
}

function setLink() {
    if (!usable) return;
    const href = linkAddress.value.trim();
    const chain = editor.chain().focus().extendMarkRange('link');
    if (href === '') chain.unsetLink().run();
    else chain.setLink({ href, target: '_blank' }).run();
    linkBar.hidden = true;
}

function refreshToolbar() {
    for (const button of toolbarButtons) {
        const name = button.dataset.command;
        button.disabled = !usable;
        if (activeChecks[name]) button.setAttribute('aria-pressed', String(usable && activeChecks[name]()));
    }
    if (!usable) linkBar.hidden = true;
}

for (const button of toolbarButtons) {
    // Keep the selection in the document while a toolbar button is pressed.
    button.addEventListener('mousedown', (event) => event.preventDefault());
    button.addEventListener('click', () => {
        const command = commands[button.dataset.command];
        if (usable && command) command();
    });
}

linkAddress.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
        event.preventDefault();
        setLink();
    } else if (event.key === 'Escape') {
        event.preventDefault();
        closeLinkBar();
    }
});

// Links in the document are text to edit, never places to go.
for (const kind of ['click', 'auxclick']) {
    surface.addEventListener(kind, (event) => {
        if (event.target instanceof Element && event.target.closest('a')) event.preventDefault();
    }, true);
}

// In the dialog Escape cancels as Cancel does, wherever the focus is in the
// page (before the editor takes it to select the enclosing node), except in
// the link bar, which closes on it.
window.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape' || inline || event.isComposing) return;
    if (event.target instanceof Node && linkBar.contains(event.target)) return;
    event.preventDefault();
    event.stopPropagation();
    cancel();
}, true);

applyButton.addEventListener('click', apply);
cancelButton.addEventListener('click', cancel);

window.tarnwickEditor = Object.freeze({
    open(content, inlineEditing, use) {
        startEditor(() => content, inlineEditing);
        channel.shown(use);
    },
    close() {
        clearEditor();
    },
});

startEditor(() => {
    readData('tarnwick-origin');
    return readData('tarnwick-content');
}, window.inlineEditing === true);
channel.shown(0);
