// What the editor knows: paragraphs, headings, bold, italic, lists and links
// (with the rest of Tiptap's starter kit), plus the extensions that carry unknown
// content through unchanged.
import StarterKit from '@tiptap/starter-kit';
import Link from '@tiptap/extension-link';
import { KeptAttributes, KeptBlock, KeptInline, KeptMark } from './kept.js';

// Links keep exactly the two attributes the website uses: where they lead,
// and that they open in a new tab.
const WebsiteLink = Link.extend({
    addAttributes() {
        return {
            href: { default: null, parseHTML: (element) => element.getAttribute('href') },
            target: { default: '_blank' },
        };
    },
});

export function editorExtensions() {
    return [
        // The document is stored as it is: no paragraph is added after a last list.
        StarterKit.configure({ link: false, trailingNode: false }),
        WebsiteLink.configure({
            openOnClick: false,
            enableClickSelection: true,
            autolink: true,
            linkOnPaste: true,
            defaultProtocol: 'https',
            HTMLAttributes: { rel: 'noopener noreferrer nofollow' },
        }),
        KeptBlock,
        KeptInline,
        KeptMark,
        KeptAttributes,
    ];
}
