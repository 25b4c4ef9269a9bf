// Answers and the reports of documents shown reach the console in the order
// the page gave them, also when they were given before the channel was ready.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createNativeChannel } from '../src/native-channel.js';

function fakeWindow() {
    const received = [];
    const win = {
        received,
        connect: null,
        qt: { webChannelTransport: {} },
        QWebChannel: function QWebChannel(transport, ready) {
            win.connect = () => ready({
                objects: {
                    NativeContent: {
                        postMessage: (text) => received.push(['message', JSON.parse(text)]),
                        documentShown: (use) => received.push(['shown', use]),
                    },
                },
            });
        },
        addEventListener() {},
    };
    return win;
}

test('what is given before the channel is ready goes out in order once it is', () => {
    const win = fakeWindow();
    const channel = createNativeChannel(win);
    channel.shown(0);
    channel.post({ action: 'cancel' });
    assert.deepEqual(win.received, []);
    win.connect();
    channel.shown(1);
    channel.post({ action: 'apply', content: { format: 'tiptap-v1', document: { type: 'doc', content: [] } } });
    assert.deepEqual(win.received, [
        ['shown', 0],
        ['message', { action: 'cancel' }],
        ['shown', 1],
        ['message', { action: 'apply', content: { format: 'tiptap-v1', document: { type: 'doc', content: [] } } }],
    ]);
});
