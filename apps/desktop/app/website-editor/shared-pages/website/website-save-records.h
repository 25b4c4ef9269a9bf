#pragma once

#include "foundation/json.h"

#include <QString>

// The documents of the working website in the form the website document store
// saves them. EditorState::websiteSaveRecords and EditorState::websiteDocuments
// (editor-state.h) are defined in website-save-records.cpp.

// The document id of the site frame (menu and footer).
inline const QString siteFrameDocumentId = QStringLiteral("__site_frame__");

// One document to save: {"document_id", "document_type", "content", "archived"},
// exactly these keys in this order. `archived` is true only for a trip removed
// since the last save.
Json websiteSaveRecord(const QString& documentId, const char* documentType, Json content, bool archived);
