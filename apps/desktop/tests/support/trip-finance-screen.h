#pragma once

// The stage of the finance screens' tests: the trip's finance service on
// loopback, the console's window, and the trip editor's real finance bindings
// between them, with the Participants tab opened in the window as a user finds it.

#include "foundation/settings.h"
#include "support/fake-http-service.h"
#include "support/trip-finance-fixtures.h"
#include "website-editor/shared-pages/workspace/editor-workspace.h"
#include "website-editor/shared-pages/workspace/trip-store-callbacks.h"
#include "website-editor/shared-pages/workspace/workspace-session.h"
#include "website-editor/trips/trip-participants.h"

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace tripFinance {

inline const QString tripPath = QStringLiteral("/sandbox/ops/trips/trip-alpine");
inline const QString plansPath = tripPath + QStringLiteral("/trip-plans");
inline const QString tasksPath = tripPath + QStringLiteral("/tasks");

inline FakeResponse jsonReply(const Json& body, int status = 200) {
    return FakeResponse::json(status, encodeJson(body));
}

// The tasks reply holding `tasks`.
inline Json tasksReply(const Json& tasks) {
    return Json{{"contract_version", "tarnwick-booking-tasks-v1"}, {"mode", "sandbox"}, {"tasks", tasks}};
}

struct FinanceScreen {
    FakeHttpService api;
    QWidget window;
    OpsConnection* connection = nullptr;
    TripEditorBindings bindings;

    // The window at the console's first size, its session restored by
    // `restore` and asked for by `signIn`; the bindings reach `api`.
    FinanceScreen(OpsConnection::Restore restore, OpsConnection::SignInDialog signIn) {
        window.resize(1280, 860);
        new QVBoxLayout(&window);
        connection = new OpsConnection(&window, std::move(restore), std::move(signIn));
        bindings.tripId = tripId;
        Settings settings = Settings::build();
        settings.apiBaseUrl = api.url();
        bindTripStores(bindings, connection, settings, {});
    }

    TripParticipantsOperations operations() const {
        return {bindings.loadTripParticipants, bindings.loadTripPaymentReview, bindings.refundTripPayment,
                bindings.submitTripDisputeEvidence, bindings.collectTripBalance};
    }

    // The Participants tab in the shown window with `clock`, once its first
    // load has ended (still loading when it did not end in time).
    TripParticipants* participants(TripParticipantsOperations operations, TripParticipants::Clock clock) {
        auto* made = new TripParticipants(std::move(operations), QStringLiteral("trip-participants-") + tripId,
                                          std::move(clock), &window);
        window.layout()->addWidget(made);
        window.show();
        if (!QTest::qWaitFor([made] { return !made->isLoading(); }))
            qWarning("the tab's load did not end");
        return made;
    }

    int requests(const QByteArray& method, const QString& path) const {
        return int(api.requests(method, path).size());
    }
};

} // namespace tripFinance
