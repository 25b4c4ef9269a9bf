#pragma once

#include "foundation/settings.h"
#include "support/session-host-fixture.h"
#include "support/stand-in-run.h"

#include <QString>
#include <QStringList>
#include <memory>

// The stand-in services started for a test, the settings of a console that
// speaks to them (authentication, API, upload endpoint and public website),
// and a session of the sample's first active account.
struct StandInSession {
    StandInRun standIn;
    Settings settings = Settings::build();
    QString token;

    // Starts the services with `arguments` added and signs in; false when
    // either fails, with what the program printed in standIn.output().
    bool start(const QStringList& arguments = {});
};

// The same session kept in the host's session channel, where a workspace
// that starts restores it.
struct SignedInStandIn : StandInSession {
    std::unique_ptr<SessionHostFixture> keychain;

    bool start(const QStringList& arguments = {});
};
