// The console listens on the script message channel "NativeContent". The
// channel object arrives asynchronously through QWebChannel, so answers given
// before it is ready wait in a queue and go out in order once it is. Beside
// the answers (postMessage), the page reports each document it shows
// (documentShown), in the same order.
export function createNativeChannel(win = window) {
    const queue = [];
    let target = null;

    function flush() {
        while (target && queue.length > 0) queue.shift()(target);
    }

    function connect() {
        const transport = win.qt && win.qt.webChannelTransport;
        if (!transport || typeof win.QWebChannel !== 'function') return false;
        // eslint-disable-next-line no-new
        new win.QWebChannel(transport, (channel) => {
            const candidate = channel.objects.NativeContent;
            if (candidate && typeof candidate.postMessage === 'function') {
                target = candidate;
                flush();
            }
        });
        return true;
    }

    if (!connect()) {
        // The transport may be installed only once the document has loaded.
        win.addEventListener('DOMContentLoaded', function retry() {
            if (!connect()) win.addEventListener('load', () => connect(), { once: true });
        }, { once: true });
    }

    return {
        post(message) {
            const text = JSON.stringify(message);
            queue.push((to) => to.postMessage(text));
            flush();
        },
        shown(use) {
            queue.push((to) => {
                if (typeof to.documentShown === 'function') to.documentShown(use);
            });
            flush();
        },
    };
}
