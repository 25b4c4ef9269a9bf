#pragma once

#include "foundation/json.h"

#include <QFile>
#include <QString>
#include <QtGlobal>

// The stand-in services program and its sample data, for the tests that run it.
inline const QString standInProgram = QStringLiteral(TARNWICK_TEST_BIN_DIR "/stand-in-services");
inline const QString standInSampleDir = QStringLiteral(TARNWICK_SOURCE_DIR "/tools/stand-in-services/sample");

// One file of the sample, parsed.
inline Json standInSampleFile(const QString& name) {
    QFile file(standInSampleDir + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("Cannot read the sample file %s.", qPrintable(name));
    return parseJson(file.readAll());
}

// The sample's first Ops administrator account whose "status" is `status`.
inline const Json& standInSampleAccount(const char* status) {
    static const Json admins = standInSampleFile(QStringLiteral("ops-admins.json"));
    for (const Json& account : admins["accounts"]) {
        if (account["status"] == status)
            return account;
    }
    qFatal("No %s account in the sample.", status);
}
