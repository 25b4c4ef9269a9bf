#pragma once

#include "foundation/settings.h"
#include "support/fake-http-service.h"

#include <QByteArray>
#include <QString>

// What the tests of an API client share.

// The settings of a client whose API service is `service`, the base URL
// with a path of its own (`basePath`): the routes then show whether the
// client replaces that path or keeps it, as its service wants.
Settings apiSettingsOf(const FakeHttpService& service, const QString& basePath = QStringLiteral("/api/v1"));

// `text` padded with blanks to exactly `size` bytes: a JSON reply of a chosen size.
QByteArray paddedTo(QByteArray text, qsizetype size);
