// How fast the Participants tab draws a large trip, and scrolls through it.
//
//   participants-table [plans, default 1000]
//
// The fake finance service of the tests answers on loopback with the plans
// (each with ten payments) and their tasks (ten a booking); the tab loads
// them through the trip editor's real finance binding (the client, its
// contract checks, the merging of the tasks) in a window of 1280 by 860 and
// is drawn. Printed, each the median of five rounds (and the slowest):
// - reply to drawn table: from Refresh to the table painted on the screen,
//   the loopback exchange, the checks, the rows' heights, the widgets of the
//   rows in view and the painting all included (target: at most one second);
// - plans to drawn table: the same from the checked plans, as a load that has
//   them already would hand them over;
// - a scroll through the table: from top to bottom in steps of 120 pixels
//   (a wheel's notch of three lines at a time on many desktops), each step
//   painted, in all and per step (mean and slowest).
// Run it on a display of its own, such as
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/bin/participants-table

#include "foundation/json.h"
#include "support/fake-http-service.h"
#include "website-editor/shared-pages/controls/editor-controls.h"
#include "website-editor/shared-pages/controls/row-widget-table.h"
#include "website-editor/shared-pages/workspace/editor-workspace.h"
#include "website-editor/shared-pages/workspace/trip-store-callbacks.h"
#include "website-editor/shared-pages/workspace/workspace-session.h"
#include "website-editor/trips/trip-participants.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

namespace {

const QString tripId = QStringLiteral("trip-alpine");
constexpr int rounds = 5;
constexpr int scrollStep = 120;

QString identity(int group, int index) {
    return QStringLiteral("%1-0000-4000-8000-%2").arg(group, 8, 16, QLatin1Char('0')).arg(index, 12, 10, QLatin1Char('0'));
}

// `count` confirmed bookings, each $10,000.00 with $1,000.00 paid in five of
// its ten payments, the rest due under automatic terms since 2020; and ten
// tasks a booking, half of them intake forms, some completed.
std::pair<Json, Json> replies(int count) {
    Json plans = Json::array();
    Json tasks = Json::array();
    for (int i = 0; i < count; ++i) {
        const std::string booking = identity(0xb0, i).toStdString();
        Json payments = Json::array();
        for (int p = 0; p < 10; ++p) {
            const bool succeeded = p % 2 == 0;
            payments.push_back(Json{{"payment_id", identity(0xa0 + p, i).toStdString()},
                                    {"status", succeeded ? "succeeded" : "pending"},
                                    {"verified_at", succeeded ? Json("2026-01-10T09:00:00Z") : Json(nullptr)},
                                    {"amount", 20000}});
        }
        plans.push_back(Json{
            {"booking",
             {{"booking_id", booking},
              {"trip_id", tripId.toStdString()},
              {"trip_title", "Alpine Medicine"},
              {"contact_name", QStringLiteral("Participant %1").arg(i).toStdString()},
              {"contact_email", QStringLiteral("participant.%1@example.test").arg(i).toStdString()},
              {"currency", "usd"},
              {"status", "confirmed"},
              {"confirmed_at", "2026-01-10T09:00:00Z"},
              {"card_preview", {{"brand", "visa"}, {"last4", "4242"}, {"exp_month", 8}, {"exp_year", 2029}}},
              {"line_items",
               Json::array({{{"product_id", "medical"},
                             {"title", "Medical participant"},
                             {"kind", "medical"},
                             {"payment_choice", "deposit"},
                             {"quantity", 1},
                             {"unit_price", 1000000},
                             {"unit_due_today", 100000},
                             {"total_amount", 1000000},
                             {"due_today", 100000}}})},
              {"paid_amount", 100000},
              {"total_amount", 1000000},
              {"due_today", 100000},
              {"seats", 1},
              {"remaining_amount", 900000}}},
            {"start_date", "2027-06-12"},
            {"end_date", "2027-06-19"},
            {"final_payment", {{"due_date", "2020-01-01"}, {"collection", "automatic"}, {"automatic_charge_consent", true}}},
            {"payments", std::move(payments)}});
        for (int t = 0; t < 10; ++t) {
            const bool form = t % 2 == 1;
            Json definition{{"title", QStringLiteral("Task %1 of the trip").arg(t).toStdString()}};
            if (form)
                definition["questions"] = Json::array({{{"id", "q-diet"}, {"label", "Dietary needs"}, {"type", "text"}}});
            else
                definition["note"] = "Bring layered clothing and a headlamp.";
            tasks.push_back(Json{{"booking_id", booking},
                                 {"kind", form ? "intake" : "preparation"},
                                 {"due_date", "2027-05-01"},
                                 {"completed_at", t < 3 ? Json("2027-04-01T10:00:00Z") : Json(nullptr)},
                                 {"definition", std::move(definition)},
                                 {"answers", Json::array()}});
        }
    }
    return {Json{{"contract_version", "tarnwick-booking-trip-plan-v1"}, {"mode", "sandbox"}, {"trip_id", tripId.toStdString()},
                 {"plans", std::move(plans)}},
            Json{{"contract_version", "tarnwick-booking-tasks-v1"}, {"mode", "sandbox"}, {"tasks", std::move(tasks)}}};
}

QCoro::Task<std::optional<OpsSession>> storedSession() {
    co_return OpsSession(QStringLiteral("bench-token"), QStringLiteral("ops@tarnwick.test"));
}

QCoro::Task<std::optional<OpsSession>> noSignIn(QWidget*) {
    co_return std::nullopt;
}

// Runs `task` to its end on the event loop.
void finish(QCoro::Task<> task) {
    bool done = false;
    auto guarded = [](QCoro::Task<> inner, bool& ended) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (const std::exception& error) {
            qFatal("the load failed: %s", error.what());
        }
        ended = true;
    };
    QCoro::Task<> running = guarded(std::move(task), done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

// Lays out and paints the window now, as the screen shows it.
void draw(QWidget& window) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    window.repaint();
}

struct Figures {
    QList<double> values;
    void add(double value) { values << value; }
    double median() const {
        QList<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    double most() const { return *std::max_element(values.begin(), values.end()); }
};

double msSince(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;
    if (count < 1 || count > 1000) {
        std::fprintf(stderr, "usage: participants-table [plans from 1 to 1000]\n");
        return 2;
    }
    const QDir fonts(QCoreApplication::applicationDirPath() + QStringLiteral("/assets/fonts"));
    for (const QString& name : fonts.entryList({QStringLiteral("Ops-*.otf")}, QDir::Files))
        QFontDatabase::addApplicationFont(fonts.filePath(name));
    QFont font(QStringLiteral("Ops"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    app.setStyleSheet(opsStyleSheet());

    const auto [plans, tasks] = replies(count);
    const QByteArray plansBody = encodeJson(plans);
    const QByteArray tasksBody = encodeJson(tasks);
    FakeHttpService api;
    api.route("GET", QStringLiteral("/sandbox/ops/trips/") + tripId + QStringLiteral("/trip-plans"),
              FakeResponse::json(200, plansBody));
    api.route("GET", QStringLiteral("/sandbox/ops/trips/") + tripId + QStringLiteral("/tasks"),
              FakeResponse::json(200, tasksBody));

    QWidget window;
    window.resize(1280, 860);
    auto* layout = new QVBoxLayout(&window);
    auto* connection = new OpsConnection(&window, &storedSession, &noSignIn);
    TripEditorBindings bindings;
    bindings.tripId = tripId;
    Settings settings = Settings::build();
    settings.apiBaseUrl = api.url();
    bindTripStores(bindings, connection, settings, {});

    // The checked plans, as the client gives them, for the second figure.
    Json checked;
    finish([](TripEditorBindings& from, Json& into) -> QCoro::Task<> { into = co_await from.loadTripParticipants(); }(
        bindings, checked));

    TripParticipantsOperations throughClient{bindings.loadTripParticipants, bindings.loadTripPaymentReview,
                                             bindings.refundTripPayment, bindings.submitTripDisputeEvidence,
                                             bindings.collectTripBalance};
    TripParticipantsOperations fromPlans = throughClient;
    // A copy each time (GCC 12 would move a captured name out in co_return).
    fromPlans.load = [&checked]() -> QCoro::Task<Json> { co_return Json(checked); };
    auto* viaClient = new TripParticipants(throughClient, QStringLiteral("trip-participants-") + tripId,
                                           &QDateTime::currentDateTimeUtc, &window);
    auto* viaPlans = new TripParticipants(fromPlans, QStringLiteral("trip-participants-") + tripId,
                                          &QDateTime::currentDateTimeUtc, &window);
    layout->addWidget(viaClient);
    layout->addWidget(viaPlans);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        qFatal("the window was not shown");

    Figures reply;
    Figures fromChecked;
    Figures scrolls;
    Figures steps;
    double slowestStep = 0;
    int stepCount = 0;
    for (int round = 0; round < rounds; ++round) {
        for (TripParticipants* tab : {viaClient, viaPlans}) {
            viaClient->setVisible(tab == viaClient);
            viaPlans->setVisible(tab == viaPlans);
            draw(window);
            QElapsedTimer timer;
            timer.start();
            finish(tab->refresh());
            draw(window);
            (tab == viaClient ? reply : fromChecked).add(msSince(timer));
            if (tab->table()->model()->rowCount() != count)
                qFatal("the table shows %d rows", tab->table()->model()->rowCount());
        }

        RowWidgetTable* table = viaPlans->table();
        QScrollBar* bar = table->verticalScrollBar();
        bar->setValue(0);
        draw(window);
        QElapsedTimer all;
        all.start();
        stepCount = 0;
        double roundSteps = 0;
        for (int position = scrollStep; position <= bar->maximum() + scrollStep - 1; position += scrollStep) {
            QElapsedTimer step;
            step.start();
            bar->setValue(qMin(position, bar->maximum()));
            table->viewport()->repaint();
            const double ms = msSince(step);
            roundSteps += ms;
            slowestStep = qMax(slowestStep, ms);
            ++stepCount;
        }
        scrolls.add(msSince(all));
        steps.add(roundSteps / qMax(1, stepCount));
    }

    std::printf("participants-table: %d plans, 10 payments and 10 tasks each (replies of %.1f and %.1f MB), "
                "a window of 1280 by 860\n",
                count, plansBody.size() / 1048576.0, tasksBody.size() / 1048576.0);
    std::printf("  reply to drawn table:  %7.1f ms median, %7.1f ms slowest of %d (target: at most 1000 ms)\n",
                reply.median(), reply.most(), rounds);
    std::printf("  plans to drawn table:  %7.1f ms median, %7.1f ms slowest\n", fromChecked.median(), fromChecked.most());
    std::printf("  a scroll through it:   %7.1f ms median in %d steps of %d px, %.2f ms a step on average, "
                "%.1f ms the slowest step\n",
                scrolls.median(), stepCount, scrollStep, steps.median(), slowestStep);
    return 0;
}
