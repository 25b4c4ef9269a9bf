// How long a keystroke in the trips list's search takes with 2,000 trips, the
// wait a user has between typing a letter and seeing the list narrowed.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/bin/trips-filter [rounds, default 12]
//
// The trips are made from the stand-in sample's seven trip documents (each
// copy with its own id, a title of its own and its dates moved to one of five
// years), loaded into an editor state as the workspace loads them and shown
// by the real TripsPage in a 1280 by 860 window. Fifty keystrokes (words typed
// and taken back with Backspace) go into its search field; a keystroke's time
// runs from the key press until the events it caused, the repaint of the
// window where it changed included, have been handled. Beside it, the same keystrokes go into a
// bare QLineEdit whose text filters a QSortFilterProxyModel over a
// QStringListModel of the same 2,000 titles, shown by a QListView in a window
// of the same size: the floor of filtering a list of that size in Qt.
// The two are timed in turns, a round of fifty keystrokes each, for at least
// ten rounds; each side's figure is its mean keystroke time in a round, as a
// median over the rounds with their spread. Targets: at most 2 times the bare
// proxy's, and under 16 ms (a frame at 60 Hz) on this machine.

#include "bench-figures.h"
#include "bench-screens.h"
#include "support/sample-website.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/trips/trips-page.h"

#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <QTest>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int tripCount = 2000;
const QSize windowSize(1280, 860);

// The sample's trip records, 2,000 of them: copies in turn of its seven trips.
Json generatedTrips() {
    const Json sample = savedSnapshot(sampleWebsiteDocuments());
    const Json& trips = sample["trips"];
    const char* places[] = {"Tetons", "Andes", "Baja", "Dolomites", "Yukon", "Patagonia", "Atlas",
                            "Cascades", "Highlands", "Kenai", "Moab", "Azores", "Sierra"};
    static const QRegularExpression year(QStringLiteral("20\\d\\d"));
    Json generated = Json::array();
    for (int i = 0; i < tripCount; ++i) {
        Json record = trips[std::size_t(i) % trips.size()];
        const int copy = i / int(trips.size());
        const QString n = QString::number(i);
        record["id"] = jsonText(QString::fromStdString(record["id"].get<std::string>()) + QLatin1Char('-') + n);
        record["slug"] = jsonText(QString::fromStdString(record["slug"].get<std::string>()) + QLatin1Char('-') + n);
        record["title"] = jsonText(QString::fromStdString(record["title"].get<std::string>()) + QLatin1Char(' ') +
                                   QString::fromLatin1(places[copy % 13]) + QLatin1Char(' ') +
                                   QString::number(copy));
        QString label = QString::fromStdString(record["date_label"].get<std::string>());
        label.replace(year, QString::number(2024 + copy % 5));
        record["date_label"] = jsonText(label);
        generated.push_back(std::move(record));
    }
    return generated;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int rounds = std::max(10, argc > 1 ? std::atoi(argv[1]) : 12);

    // The console's side: the editor state and the real trips list.
    EditorState state;
    Json snapshot = savedSnapshot(sampleWebsiteDocuments());
    snapshot["trips"] = generatedTrips();
    state.loadSavedSnapshot(std::move(snapshot));
    if (state.trips().size() != tripCount)
        std::abort();
    const QString sampleMedia = QStringLiteral(TARNWICK_SOURCE_DIR "/tools/stand-in-services/sample/media");
    TripsPage page(state, {sampleMedia, sampleMedia});
    page.resize(windowSize);
    page.show();
    QLineEdit* search = page.findChild<QLineEdit*>(QStringLiteral("TripsSearch"));

    // The floor: a bare filter proxy over the same titles, in list order.
    QStringList titles;
    for (const TripDraftPtr& trip : state.visibleTrips())
        titles << trip->title;
    QWidget bare;
    auto* layout = new QVBoxLayout(&bare);
    auto* field = new QLineEdit(&bare);
    auto* list = new QListView(&bare);
    QStringListModel model(titles);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
    list->setModel(&proxy);
    list->setUniformItemSizes(true);
    layout->addWidget(field);
    layout->addWidget(list, 1);
    QObject::connect(field, &QLineEdit::textChanged, &proxy,
                     [&proxy](const QString& text) { proxy.setFilterFixedString(text.trimmed()); });
    bare.resize(windowSize);
    bare.show();
    if (!QTest::qWaitForWindowExposed(&page) || !QTest::qWaitForWindowExposed(&bare)) {
        std::fprintf(stderr, "trips-filter: no window shown (run it on an X display, e.g. under xvfb-run)\n");
        return 1;
    }

    // Fifty keystrokes.
    const QList<int> keys = wordKeystrokes({"reef", "medicine", "ski 2", "canyon", "bi"});
    // One round of each unmeasured first: thumbnails decoded, fonts and glyphs cached.
    typeKeystrokes(search, keys).mean;
    typeKeystrokes(field, keys).mean;

    std::printf("Trips list search, %d trips, %lld keystrokes a round, %d rounds each, in turns\n", tripCount,
                static_cast<long long>(keys.size()), rounds);
    std::vector<double> console;
    std::vector<double> floor;
    for (int round = 0; round < rounds; ++round) {
        inTurns(
            round, [&] { console.push_back(typeKeystrokes(search, keys).mean); },
            [&] { floor.push_back(typeKeystrokes(field, keys).mean); });
        std::printf("  round %2d: TripsPage %7.2f ms, bare proxy %7.2f ms a keystroke\n", round + 1,
                    console.back(), floor.back());
    }
    const Figure consoleFigure = figureOf(console);
    const Figure floorFigure = figureOf(floor);
    std::printf("a keystroke, median (least to most):\n");
    printRatioLine("TripsPage / bare QSortFilterProxyModel", consoleFigure, floorFigure, "ms", 2);
    std::printf("  TripsPage under a frame at 60 Hz: %.2f ms (target < 16 ms) %s\n", consoleFigure.median,
                consoleFigure.median < 16 ? "ok" : "MISSED");
    return 0;
}
