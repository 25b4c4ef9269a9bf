/*
 * Points client settings at the fake service and pads replies with blanks; a text already longer
 * than `size` comes back uncut.
 */
#include "support/fake-api.h"

Settings apiSettingsOf(const FakeHttpService& service, const QString& basePath) {
    Settings settings = Settings::build();
    settings.apiBaseUrl = service.url();
    settings.apiBaseUrl.setPath(basePath);
    return settings;
}

QByteArray paddedTo(QByteArray text, qsizetype size) {
    return text + QByteArray(size - text.size(), ' ');
}
