#pragma once

#include "foundation/json.h"
#include "foundation/settings.h"
#include "support/fake-http-service.h"
#include "website-editor/shared-pages/website/editor-state.h"

#include <QString>
#include <chrono>

// What the tests of the website model, the workspace and the trip catalogue share.

// A catalogue configuration (the 12 keys, in order): a draft trip in US dollars
// without spot types or add-ons, badge threshold 3, removal delay 7 days.
Json tripConfiguration(const char* id, const char* title, const char* start, const char* end, qint64 total,
                       qint64 filled);

// The record the catalogue returns for `configuration`: with its version,
// remaining spots, sold-out mark and availability label.
Json tripCatalogRecord(const Json& configuration, qint64 version);

// The trip draft with `id`, or null.
TripDraftPtr tripWithId(const EditorState& state, const QString& id);
// The first page draft of any section whose title is `title`, or null.
PageDraftPtr pageTitled(const EditorState& state, const QString& title);

// The website document and trip catalogue services on loopback, holding what
// was saved: the sample website and four catalogue trips at first.
class FakeWebsiteApi {
  public:
    FakeHttpService api;
    Json documents;
    Json catalog;
    // How long a save of the documents waits before its reply.
    std::chrono::milliseconds saveDelay{0};
    // The n-th trip save (1-based) fails with 500.
    int failingTripSave = 0;
    int savedTrips = 0;

    FakeWebsiteApi();

    // Settings that reach this API, with the public site "https://www.tarnwick.test".
    Settings settings() const;
    void replaceDocument(const Json& document);
    int count(const QByteArray& method, const QString& path) const;
    int tripSaves() const;
};
