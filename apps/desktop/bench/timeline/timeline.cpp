// How fast a trip's timeline draws its event list, and redraws it after one
// event changed, at 20 and at 200 events (the contracts allow up to 100
// e-mails, 50 forms and more notes besides the payment date).
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/bin/timeline [rounds, default 12]
//
// The console's side: the real TripTimeline over an editor state whose four
// kinds are loaded already (the payment date, then forms, e-mails and notes in
// turn, on dates spread over a year), inside a scroll area in a window of 1280
// by 860 with the console's style sheet and font, as the trip editor shows it.
// - drawing: from making the timeline until its window is laid out, painted
//   and idle (nothing left pending, nothing its list put off: a list lays
//   itself out again a moment after it was resized);
// - one change: the title of a note in view edited through the drafts (as a keystroke in
//   its editor hands it on), from the edit until the window is idle again,
//   the repaint of what it changed included; beside it, what
//   the change repainted of the list: the tiles it touched and its pixels,
//   and in how many rounds that was the changed tile alone.
// The floor: the least a list of the same tiles' texts (title and subtitle on
// two lines) does: a bare QListView over a QStandardItemModel of them, its
// items declared of one size as the console's list declares its tiles, in a
// window of the same size with the console's font and palette and no rule of
// its style sheet; made and drawn to idle, and one item's text set.
// The sides run in turns, alternating which goes first, for at least ten
// rounds; each prints its median with its spread (least to most) and the
// slowest drawing (a freeze is any over 100 ms). Targets: drawing at most 2
// times the floor's, one change within a frame at 60 Hz (16 ms) and only its
// own tile repainted.

#include "../bench-figures.h"
#include "../bench-screens.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/website/trip-dates.h"
#include "website-editor/trips/trip-timeline-rules.h"
#include "website-editor/trips/trip-timeline.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QPaintEvent>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

const QString tripId = QStringLiteral("trip-bench");
const QString startDate = QStringLiteral("2027-06-12");
const QSize windowSize(1280, 860);

double msSince(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// The trip's drafts with `count` events, all four kinds loaded.
Json timelineOf(int count) {
    Json forms = Json::array();
    Json emails = Json::array();
    Json notes = Json::array();
    for (int i = 1; i < count; ++i) {
        const std::string id = "event-" + std::to_string(1760000000000000LL + i);
        const QDate date = QDate(2026, 6, 12).addDays((i * 37) % 365);
        const std::string title = "Preparation step " + std::to_string(i) + " for the alpine course";
        switch (i % 3) {
        case 0:
            forms.push_back({{"id", id}, {"title", title}, {"due_date", tripDateValue(date).toStdString()},
                             {"send_immediately", false}, {"questions", Json::array()}});
            break;
        case 1:
            emails.push_back({{"id", id}, {"days_before_start", (i * 13) % 365}, {"subject", title}, {"body", "Body."}});
            break;
        default:
            notes.push_back({{"id", id}, {"title", title}, {"date", tripDateValue(date).toStdString()}, {"note", "Note."}});
        }
    }
    const auto kind = [](const char* key, Json data) {
        return Json{{"version", 1}, {"loaded", true}, {"changed", false}, {key, std::move(data)}};
    };
    return {{"payment", kind("schedule", {{"days_before_start", 60},
                                          {"collection", "automatic"},
                                          {"automated_emails", {{"automatic", Json::array()},
                                                                {"payment_request", Json::array()}}}})},
            {"form", kind("forms", std::move(forms))},
            {"email", kind("emails", std::move(emails))},
            {"note", kind("notes", std::move(notes))}};
}

// The region a widget repaints while it is watched.
struct PaintedArea : QObject {
    QRegion region;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

qint64 pixelsOf(const QRegion& region) {
    qint64 pixels = 0;
    for (const QRect& rect : region)
        pixels += qint64(rect.width()) * rect.height();
    return pixels;
}

struct Side {
    std::vector<double> drawing;
    std::vector<double> change;
    // What one change repainted: the tiles it touched, and its pixels.
    std::vector<double> repaintedTiles;
    std::vector<double> repaintedPixels;
    // Rounds whose change repainted anything besides the changed tile, or not that tile.
    int strayRepaints = 0;
    double slowest = 0;
};

// One size: `rounds` rounds of both sides in turns.
void runSize(int count, int rounds) {
    EditorState state;
    state.timelineDrafts()[tripId.toStdString()] = timelineOf(count);

    QWidget consoleWindow;
    useConsoleStyleSheet(consoleWindow);
    consoleWindow.resize(windowSize);
    auto* consoleLayout = new QVBoxLayout(&consoleWindow);
    auto* area = new QScrollArea(&consoleWindow);
    area->setWidgetResizable(true);
    consoleLayout->addWidget(area);
    consoleWindow.show();

    QWidget floorWindow;
    floorWindow.resize(windowSize);
    auto* floorLayout = new QVBoxLayout(&floorWindow);
    floorWindow.show();
    if (!QTest::qWaitForWindowExposed(&consoleWindow) || !QTest::qWaitForWindowExposed(&floorWindow)) {
        std::fprintf(stderr, "timeline: no window shown (run it on an X display, e.g. under xvfb-run)\n");
        std::exit(1);
    }

    // The floor's texts: the same tiles' titles and subtitles, in list order.
    QStringList texts;
    {
        TripTimeline probe(state, tripId, startDate, {}, {}, {});
        for (int row = 0; row < probe.tileList()->model()->rowCount(); ++row)
            texts << probe.tileList()->model()->index(row, 0).data(Qt::AccessibleTextRole).toString().replace(
                QStringLiteral(", "), QStringLiteral("\n"));
        if (texts.size() != count)
            std::abort();
    }

    Side console;
    Side floor;
    int edits = 0;
    QSize listSize;
    const auto consoleRound = [&] {
        QElapsedTimer timer;
        timer.start();
        auto* timeline = new TripTimeline(state, tripId, startDate, {}, {}, {});
        area->setWidget(timeline);
        // Laid out and painted by the event loop, as a shown window is (a
        // repaint forced first would only be followed by the window's own).
        untilIdle(consoleWindow);
        const double drawn = msSince(timer);
        console.drawing.push_back(drawn);
        console.slowest = std::max(console.slowest, drawn);
        // The title of the first note in view edited, as a keystroke in its editor hands it on.
        TimelineTileList* list = timeline->tileList();
        const QRegion inView = list->viewport()->visibleRegion();
        const Json& notes = timeline->drafts().values(QStringLiteral("note"));
        QString id;
        QRect changedTile;
        for (int row = 0; row < list->model()->rowCount() && id.isEmpty(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            if (!inView.intersects(list->visualRect(index)))
                continue;
            for (const Json& note : notes) {
                if (index.data(Qt::AccessibleTextRole).toString().startsWith(
                        QString::fromStdString(note["title"].get<std::string>()) + QStringLiteral(", Note"))) {
                    id = QString::fromStdString(note["id"].get<std::string>());
                    changedTile = list->visualRect(index);
                }
            }
        }
        if (id.isEmpty())
            std::abort();
        listSize = list->viewport()->size();
        PaintedArea painted;
        list->viewport()->installEventFilter(&painted);
        timer.start();
        timeline->drafts().changeEvent(QStringLiteral("note"), id, [&](Json& note) {
            note["title"] = "Preparation step edited " + std::to_string(++edits);
        });
        untilIdle(consoleWindow);
        console.change.push_back(msSince(timer));
        list->viewport()->removeEventFilter(&painted);
        int tiles = 0;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            tiles += painted.region.intersects(list->visualRect(list->model()->index(row, 0))) ? 1 : 0;
        console.repaintedTiles.push_back(tiles);
        console.repaintedPixels.push_back(double(pixelsOf(painted.region)));
        if (!painted.region.intersects(changedTile) || !(painted.region - changedTile).isEmpty())
            ++console.strayRepaints;
        delete area->takeWidget();
    };
    const auto floorRound = [&] {
        QElapsedTimer timer;
        timer.start();
        auto* model = new QStandardItemModel(&floorWindow);
        for (const QString& text : texts)
            model->appendRow(new QStandardItem(text));
        auto* list = new QListView(&floorWindow);
        list->setUniformItemSizes(true);
        list->setModel(model);
        floorLayout->addWidget(list);
        list->show();
        // Its items laid out once it has its size, before it paints (else it
        // paints, lays its items out on a timer, and paints again).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        list->doItemsLayout();
        untilIdle(floorWindow);
        const double drawn = msSince(timer);
        floor.drawing.push_back(drawn);
        floor.slowest = std::max(floor.slowest, drawn);
        timer.start();
        model->item(model->rowCount() / 2)->setText(QStringLiteral("Preparation step edited\nNote · 2027-01-01 · Unsaved"));
        untilIdle(floorWindow);
        floor.change.push_back(msSince(timer));
        delete list;
        delete model;
    };
    // One unmeasured round of each first: fonts, glyphs and icons cached.
    consoleRound();
    floorRound();
    console = {};
    floor = {};
    for (int round = 0; round < rounds; ++round) {
        inTurns(round, consoleRound, floorRound);
    }
    const Figure consoleDrawing = figureOf(console.drawing);
    const Figure floorDrawing = figureOf(floor.drawing);
    const Figure consoleChange = figureOf(console.change);
    const Figure floorChange = figureOf(floor.change);
    std::printf("Timeline of %d events, %d rounds each, in turns, median (least to most):\n", count, rounds);
    printRatioLine("drawing: TripTimeline / bare QListView", consoleDrawing, floorDrawing, "ms", 2);
    std::printf("    slowest drawing: TripTimeline %.2f ms, bare QListView %.2f ms (a freeze: over 100 ms) %s\n",
                console.slowest, floor.slowest, console.slowest <= 100 ? "ok" : "MISSED");
    std::printf("  one change: TripTimeline ");
    printFigure(consoleChange, "ms");
    std::printf(" (target < 16 ms) %s; bare QListView ", consoleChange.median < 16 ? "ok" : "MISSED");
    printFigure(floorChange, "ms");
    const Figure tiles = figureOf(console.repaintedTiles);
    const Figure pixels = figureOf(console.repaintedPixels);
    std::printf("\n    repainted by the change: %.0f tile(s) (%.0f to %.0f), %.0f pixels (%.0f to %.0f) of the list's "
                "%d by %d; only its own tile in %d of %d rounds (target: all) %s\n",
                tiles.median, tiles.least, tiles.most, pixels.median, pixels.least, pixels.most,
                listSize.width(), listSize.height(), rounds - console.strayRepaints, rounds,
                console.strayRepaints == 0 ? "ok" : "MISSED");
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int rounds = std::max(10, argc > 1 ? std::atoi(argv[1]) : 12);
    useConsoleFontAndPalette();
    for (const int count : {20, 200})
        runSize(count, rounds);
    return 0;
}
