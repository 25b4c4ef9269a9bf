// How fast the Participants tab draws a large trip, and how a wheel notch
// scrolls it, beside a bare table of the same cells.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/bin/participants-table [plans, default 1000] [rounds, default 10]
//
// The fake finance service of the tests answers on loopback with the plans
// (each with ten payments) and their tasks (ten a booking). The console's side
// is the real tab, loading them through the trip editor's finance binding (the
// client, its contract checks, the merging of the tasks) in a window of 1280
// by 860, with the console's style sheet. The floor is the least a table of
// the same cell texts does: a bare QTableView over a QStandardItemModel of
// them, fed after a plain QNetworkAccessManager fetched the same two replies
// from the same service and parseJson read them, in a window of the same size
// with columns of the same widths and rows of the same fixed height, with the
// console's font and palette and no rule of its style sheet. Its cells hold
// only the lines of their texts that a row can show, each cell drawn with one
// QPainter::drawText (no word wrap, no eliding), and no grid (the tab draws none).
// Each round times, on each side in turns (which side goes first alternates):
// - reply to drawn: from asking for the plans until the table is painted and
//   the window idle (nothing left pending, nothing a view put off);
// - a wheel notch: a QWheelEvent of one notch posted to the table's viewport
//   (the pointer resting over it), timed until the window is idle and the
//   viewport repainted; thirty notches a round, 16 ms apart, the round's
//   figure their mean.
// Printed: each figure's median over the rounds with its spread and the
// ratios (targets: a notch under 16 ms and at most 3 times the bare table's,
// reply to drawn at most 1.5 times), and the longest the event loop was busy
// at a stretch on each side (target: no freeze over 100 ms), the work a notch
// leaves for later (the pointer's row coming alive) included; the bare table's
// is its parse and fill once its replies are in.

#include "bench-screens.h"
#include "foundation/json.h"
#include "support/fake-http-service.h"
#include "website-editor/shared-pages/controls/row-widget-table.h"
#include "website-editor/shared-pages/workspace/editor-workspace.h"
#include "website-editor/shared-pages/workspace/trip-store-callbacks.h"
#include "website-editor/shared-pages/workspace/workspace-session.h"
#include "website-editor/trips/trip-participants.h"

#include "bench-figures.h"
#include "foundation/money.h"
#include "website-editor/trips/trip-finance-display.h"

#include <QAbstractEventDispatcher>
#include <QAbstractItemDelegate>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHeaderView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QString>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <qcoro/qcorotask.h>

namespace {

const QString tripId = QStringLiteral("trip-alpine");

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

// The longest the event loop was held at a stretch: the longest single
// processEvents call of the run (one call may handle several events, so this
// never flatters).
double longestFreeze = 0;

bool timedProcessEvents(QEventLoop::ProcessEventsFlags flags, int ms = 0) {
    QElapsedTimer timer;
    timer.start();
    bool handled = true;
    if (ms > 0)
        QCoreApplication::processEvents(flags, ms);
    else
        handled = QEventLoop().processEvents(flags);
    // A call that waited for events counts only when it handled something long.
    longestFreeze = std::max(longestFreeze, double(timer.nsecsElapsed()) / 1e6 - (flags & QEventLoop::WaitForMoreEvents ? 1.0 : 0.0));
    return handled;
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
        timedProcessEvents(QEventLoop::AllEvents);
}

// Handles every event waiting for `window`, and those they post (layouts,
// repaints), until none is left and its views put nothing off (untilIdle),
// each call in the freeze watch; a wait for a view's timer is no freeze.
void untilIdleWatched(const QWidget& window) {
    untilIdle(window, [](bool) { return timedProcessEvents(QEventLoop::AllEvents); });
}

// Lets the event loop run for `ms` (timers fire), as between a user's actions.
void pause(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        timedProcessEvents(QEventLoop::AllEvents);
}

double msSince(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// One notch of the wheel over `view`, through the event loop until idle and repainted; its time in ms.
double wheelNotch(QAbstractScrollArea* view, int direction) {
    QWidget* viewport = view->viewport();
    const QPoint at = viewport->rect().center();
    QElapsedTimer timer;
    timer.start();
    QCoreApplication::postEvent(viewport, new QWheelEvent(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120 * direction),
                                                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
    untilIdleWatched(*view->window());
    return msSince(timer);
}

// Thirty notches down (up when at the bottom), 16 ms apart; their mean time.
double notches(QAbstractScrollArea* view) {
    QTest::mouseMove(view->viewport(), view->viewport()->rect().center());
    untilIdleWatched(*view->window());
    const int direction = view->verticalScrollBar()->value() >= view->verticalScrollBar()->maximum() / 2 ? 1 : -1;
    double total = 0;
    constexpr int count = 30;
    for (int i = 0; i < count; ++i) {
        total += wheelNotch(view, direction);
        pause(16);
    }
    pause(200); // what the notches left for later runs now, in the freeze watch
    return total / count;
}

// The least a cell of text costs to draw: its text in one QPainter::drawText,
// from its top left corner, cut where the cell ends (Qt's own item drawing
// would fill a style option from ten roles and lay the text out again to
// check it for eliding, at every paint).
class PlainTextCells : public QAbstractItemDelegate {
  public:
    using QAbstractItemDelegate::QAbstractItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        painter->setClipRect(option.rect);
        painter->drawText(option.rect.adjusted(12, 10, -12, -10), Qt::AlignLeft | Qt::AlignTop,
                          index.data().toString());
        painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {}; }
};

// The bare table: the same cells' texts in a QStandardItemModel, after the same replies were fetched and parsed.
struct BareTable {
    QWidget window;
    QTableView* view = nullptr;
    QStandardItemModel model;
    QNetworkAccessManager network;
    QUrl plans;
    QUrl tasks;
    int rowLines = 1; // the most lines of text a row shows
    QList<int> columnWidths; // the tab's

    BareTable(const QUrl& base, const QString& path) {
        plans = base.resolved(QUrl(path + QStringLiteral("/trip-plans")));
        tasks = base.resolved(QUrl(path + QStringLiteral("/tasks")));
        window.resize(1280, 860);
        auto* layout = new QVBoxLayout(&window);
        view = new QTableView(&window);
        view->setModel(&model);
        view->setWordWrap(false);
        view->setShowGrid(false);
        view->setItemDelegate(new PlainTextCells(view));
        view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
        view->verticalHeader()->hide();
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->verticalHeader()->setDefaultSectionSize(TripParticipants::maximumRowHeight);
        layout->addWidget(view);
        const int lineHeight = std::max(1, QFontMetrics(view->font()).lineSpacing());
        rowLines = (TripParticipants::maximumRowHeight + lineHeight - 1) / lineHeight;
    }

    // The lines of `text` that a row can show: Qt's item drawing would lay out
    // the rest only to cut it off.
    QString shown(const QString& text) const {
        qsizetype at = -1;
        for (int line = 0; line < rowLines; ++line) {
            at = text.indexOf(QLatin1Char('\n'), at + 1);
            if (at < 0)
                return text;
        }
        return text.left(at);
    }

    QByteArray fetch(const QUrl& url) {
        QNetworkRequest request(url);
        request.setRawHeader("authorization", "Bearer bench-token");
        QNetworkReply* reply = network.get(request);
        while (!reply->isFinished())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return body;
    }

    // From asking for the replies until the table is drawn.
    void load() {
        const QByteArray plansBody = fetch(plans);
        const QByteArray tasksBody = fetch(tasks);
        // From here on the loop is held, as the console's load holds it once its reply is in.
        QElapsedTimer held;
        held.start();
        const Json plansReply = parseJson(plansBody);
        const Json tasksReply = parseJson(tasksBody);
        QHash<QString, QStringList> taskLines;
        for (const Json& task : tasksReply["tasks"])
            taskLines[textOf(member(task, "booking_id"))] << taskLine(task);
        const Json& plans = plansReply["plans"];
        model.clear();
        model.setColumnCount(11);
        model.setHorizontalHeaderLabels({"Customer", "Booking", "Spots", "Total", "Paid", "Remaining", "Final payment due",
                                         "Saved payment terms", "Saved card", "Payments / dates",
                                         "Intake / preparation tasks"});
        model.setRowCount(int(plans.size()));
        for (int column = 0; column < columnWidths.size(); ++column)
            view->horizontalHeader()->resizeSection(column, columnWidths[column]);
        int row = 0;
        for (const Json& plan : plans) {
            const Json& booking = plan["booking"];
            QStringList payments;
            for (const Json& payment : plan["payments"])
                payments << paymentText(payment);
            const QString id = textOf(booking["booking_id"]);
            const QStringList cells{
                textOf(booking["contact_name"]) + QLatin1Char('\n') + textOf(booking["contact_email"]),
                bookingStatusText(booking), QString::number(booking["seats"].get<qint64>()),
                moneyText(booking["total_amount"].get<qint64>()), moneyText(booking["paid_amount"].get<qint64>()),
                moneyText(booking["remaining_amount"].get<qint64>()), finalPaymentDueText(plan["final_payment"]),
                savedTermsText(plan["final_payment"]), savedCardText(booking["card_preview"]),
                payments.join(QLatin1Char('\n')), taskLines.value(id).join(QLatin1Char('\n'))};
            for (int column = 0; column < cells.size(); ++column)
                model.setItem(row, column, new QStandardItem(shown(cells[column])));
            ++row;
        }
        longestFreeze = std::max(longestFreeze, double(held.nsecsElapsed()) / 1e6);
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;
    const int rounds = std::max(10, argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 10);
    if (count < 1 || count > 1000) {
        std::fprintf(stderr, "usage: participants-table [plans from 1 to 1000] [rounds, at least 10]\n");
        return 2;
    }
    useConsoleFontAndPalette();

    const auto [plans, tasks] = replies(count);
    const QByteArray plansBody = encodeJson(plans);
    const QByteArray tasksBody = encodeJson(tasks);
    FakeHttpService api;
    const QString tripPath = QStringLiteral("/sandbox/ops/trips/") + tripId;
    api.route("GET", tripPath + QStringLiteral("/trip-plans"), FakeResponse::json(200, plansBody));
    api.route("GET", tripPath + QStringLiteral("/tasks"), FakeResponse::json(200, tasksBody));

    QWidget window;
    useConsoleStyleSheet(window);
    window.resize(1280, 860);
    auto* layout = new QVBoxLayout(&window);
    auto* connection = new OpsConnection(&window, &storedSession, &noSignIn);
    TripEditorBindings bindings;
    bindings.tripId = tripId;
    Settings settings = Settings::build();
    settings.apiBaseUrl = api.url();
    bindTripStores(bindings, connection, settings, {});
    TripParticipantsOperations operations{bindings.loadTripParticipants, bindings.loadTripPaymentReview,
                                          bindings.refundTripPayment, bindings.submitTripDisputeEvidence,
                                          bindings.collectTripBalance};
    auto* tab = new TripParticipants(operations, QStringLiteral("trip-participants-") + tripId,
                                     &QDateTime::currentDateTimeUtc, &window);
    layout->addWidget(tab);
    window.show();
    BareTable bare(QUrl(api.url()), tripPath);
    for (int column = 0; column < tab->table()->model()->columnCount(); ++column)
        bare.columnWidths << tab->table()->horizontalHeader()->sectionSize(column);
    bare.window.show();
    if (!QTest::qWaitForWindowExposed(&window) || !QTest::qWaitForWindowExposed(&bare.window)) {
        std::fprintf(stderr, "participants-table: no window shown (run it on an X display, e.g. under xvfb-run)\n");
        return 1;
    }
    finish(tab->refresh());
    bare.load();
    untilIdleWatched(window);
    untilIdleWatched(bare.window);
    if (tab->table()->model()->rowCount() != count || bare.model.rowCount() != count)
        qFatal("the tables show %d and %d rows", tab->table()->model()->rowCount(), bare.model.rowCount());

    longestFreeze = 0;
    std::vector<double> consoleLoad, bareLoad, consoleNotch, bareNotch;
    // The longest stretch of each round, while loading and while the wheel turns.
    std::vector<double> consoleLoadFreeze, consoleNotchFreeze, bareFreezes;
    const auto console = [&] {
        longestFreeze = 0;
        QApplication::setActiveWindow(&window);
        QElapsedTimer timer;
        timer.start();
        finish(tab->refresh());
        untilIdleWatched(window);
        consoleLoad.push_back(msSince(timer));
        consoleLoadFreeze.push_back(longestFreeze);
        longestFreeze = 0;
        consoleNotch.push_back(notches(tab->table()));
        consoleNotchFreeze.push_back(longestFreeze);
    };
    const auto floor = [&] {
        longestFreeze = 0;
        QApplication::setActiveWindow(&bare.window);
        QElapsedTimer timer;
        timer.start();
        bare.load();
        untilIdleWatched(bare.window);
        bareLoad.push_back(msSince(timer));
        bareNotch.push_back(notches(bare.view));
        bareFreezes.push_back(longestFreeze);
    };
    std::printf("participants-table: %d plans, 10 payments and 10 tasks each (replies of %.1f and %.1f MB), "
                "windows of 1280 by 860, %d rounds in turns\n",
                count, plansBody.size() / 1048576.0, tasksBody.size() / 1048576.0, rounds);
    for (int round = 0; round < rounds; ++round) {
        inTurns(round, console, floor);
        std::printf("  round %2d: reply to drawn %7.1f / %7.1f ms, a wheel notch %6.2f / %6.2f ms (tab / bare table), "
                    "longest stretch %5.1f ms loading, %5.1f ms scrolling / %5.1f ms\n",
                    round + 1, consoleLoad.back(), bareLoad.back(), consoleNotch.back(), bareNotch.back(),
                    consoleLoadFreeze.back(), consoleNotchFreeze.back(), bareFreezes.back());
    }
    const Figure notch = figureOf(consoleNotch);
    std::printf("medians (least to most):\n");
    printRatioLine("a wheel notch: Participants tab / bare QTableView", notch, figureOf(bareNotch), "ms", 3);
    std::printf("  a wheel notch within a frame at 60 Hz: %.2f ms (target < 16 ms) %s\n", notch.median,
                notch.median < 16 ? "ok" : "MISSED");
    printRatioLine("reply to drawn: Participants tab / bare QTableView", figureOf(consoleLoad), figureOf(bareLoad), "ms", 1.5);
    std::printf("  longest stretch of the event loop in a round, loading: ");
    printFigure(figureOf(consoleLoadFreeze), "ms");
    std::printf("\n  and scrolling: ");
    printFigure(figureOf(consoleNotchFreeze), "ms");
    std::printf("\n  bare table, parse and fill included: ");
    printFigure(figureOf(bareFreezes), "ms");
    const double consoleFreeze = std::max(figureOf(consoleLoadFreeze).most, figureOf(consoleNotchFreeze).most);
    std::printf("\n  longest freeze of the event loop: Participants tab %.1f ms (target ≤ 100 ms) %s, bare table %.1f ms\n",
                consoleFreeze, consoleFreeze <= 100 ? "ok" : "MISSED", figureOf(bareFreezes).most);
    return 0;
}
