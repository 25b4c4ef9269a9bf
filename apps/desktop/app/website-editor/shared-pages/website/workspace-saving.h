#pragma once

#include "foundation/json.h"
#include "website-editor/shared-pages/website/trip-catalog-store.h"

#include <QList>
#include <QString>

class EditorState;

// The steps of loading and saving the website that change only the editing
// model; the workspace runs them between its remote calls.

// The saved snapshot that EditorState::loadSavedSnapshot reads, made from the
// saved documents as the website store loads them: the contents of the live
// documents, moved out of them (no "archived_at", or null), {"home", "frame", "trips",
// "pages", "listings"} in this order, each list in the order received. Fails
// with StateError "No saved Tarnwick website was found." when no document is
// live, "No element" or "Too many elements" when there is not exactly one live
// home and one live frame, and FormatError when a content is not a JSON object.
Json savedWebsiteSnapshot(QList<Json> documents);

// Moves every catalogue entry into the editor state's trip catalogue rows, then
// gives each trip draft with a row the row's dates and spot counts: total,
// filled and remaining seats, the badge threshold, the removal delay, and the
// availability of its website record ("waitlist" when every spot is filled,
// else "booking"). The trip's title is not taken from the catalogue. Fails
// with FormatError at a row whose dates are not texts or whose spot counts are
// not whole numbers; the drafts before it keep what they were given.
void applyTripCatalog(EditorState& state, TripCatalog catalog);

// Before a save: copies each trip draft's title and dates into its catalogue
// row (in place), checks the row (TripCatalogStore::validateConfiguration,
// whose StateError stops here) and writes the row's spot counts and the
// availability back into the draft, so the saved trip records agree with the
// catalogue. Drafts without a row are skipped.
void copyTripsIntoCatalog(EditorState& state);

// The catalogue rows of the trip drafts, in trip order (trips without a row and
// rows of trips that are no longer drafts are left out), as copies.
QList<TripConfiguration> tripCatalogRows(const EditorState& state);
