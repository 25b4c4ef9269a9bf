#pragma once

// The e-mail preview's views (EmailPreviewEngine): a page of its own, held to
// the preview host, with scripts off, in an off-the-record profile per view.
// A preview too long for setHtml is served through the preview's own URL
// scheme at the preview host.

// Registers the preview's URL scheme; part of prepareWebEngine.
void registerEmailPreviewScheme();
