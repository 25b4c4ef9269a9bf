// Measures how the console reads JSON and loads the website, and prints each
// figure beside the one it is held against, as a ratio:
//   - parsing a 4 MiB object of distinct keys against the same bytes as an
//     array of strings (target at most 2×);
//   - parsing an object of 20,000 keys chosen to collide in the members
//     index under an unkeyed hash (made by the build's colliding-keys
//     generator) against an object of as many ordinary keys of the same
//     length (target at most 2×);
//   - the whole load (website and catalogue replies from a loopback service
//     through WebsiteStore::load, TripCatalogStore::load and loadSavedSnapshot
//     into the editor state) of 1,000 pages, trips and catalogue rows against
//     one parseJson of the same bytes: time (at most 1.3×) and peak memory
//     (at most 2×), for two sizes of documents: copies, in turn, of every
//     page and trip document of the stand-in sample, whole, and copies of the
//     sample's short pages and of its trips without their long sections;
//   - the same load, and the building of the save records, of one workspace
//     of 10,000 of each against ten of 1,000 (the short documents, so that
//     10,000 of each stay within the website client's 16 MiB reply cap): both
//     sides of a round do the same amount of work, ten small workspaces one
//     after the other in one timed run, each keeping its results until the
//     run's end as the large one does, so that what a run pays once (caches
//     left cold by the other side, the first allocations) weighs alike on
//     both (target at most 1.2×: the work grows in step with the website, as
//     12× for ten times the work).
// The two sides of a ratio are timed in turns, one run of each a round, so
// that whatever else the machine does at the time slows both alike, for at
// least ten rounds and as many more as fit in six seconds; each side's figure
// is the median of its rounds, printed with their spread (least to most), in
// processor time of the work on every thread (the calling one and Qt's pool,
// where the stores decode large replies), less the loopback services' threads,
// which stand for the remote peer; and the verdict comes from the medians. Memory is what
// the heap holds above what it held before, counted by the allocation
// functions below in one more run.
#include "bench-figures.h"
#include "foundation/json.h"
#include "service-thread.h"
#include "support/colliding-keys.h"
#include "support/fake-http-service.h"
#include "support/run-task.h"
#include "support/sample-website.h"
#include "support/website-fixtures.h"
#include "website-editor/shared-pages/website/editor-state.h"
#include "website-editor/shared-pages/website/trip-catalog-store.h"
#include "website-editor/shared-pages/website/website-store.h"
#include "website-editor/shared-pages/website/workspace-saving.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <limits>
#include <malloc.h>
#include <memory>
#include <optional>
#include <time.h>
#include <vector>

// ---------------------------------------------------------------- heap counting

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}

namespace {

// Counting is on only for the run that measures memory, so that it does not slow the timed ones.
std::atomic<bool> heapCounting{false};
std::atomic<long long> heapNow{0};
std::atomic<long long> heapPeak{0};

void counted(long long change) {
    if (change == 0)
        return;
    const long long now = heapNow.fetch_add(change) + change;
    long long peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
}

long long sizeOf(void* pointer) {
    return pointer && heapCounting.load(std::memory_order_relaxed) ? (long long)malloc_usable_size(pointer)
                                                                   : 0;
}

} // namespace

extern "C" {
void* malloc(size_t size) {
    void* pointer = __libc_malloc(size);
    counted(sizeOf(pointer));
    return pointer;
}
void* calloc(size_t count, size_t size) {
    void* pointer = __libc_calloc(count, size);
    counted(sizeOf(pointer));
    return pointer;
}
void* realloc(void* pointer, size_t size) {
    const long long before = sizeOf(pointer);
    void* moved = __libc_realloc(pointer, size);
    if (moved || size == 0)
        counted(sizeOf(moved) - before);
    return moved;
}
void* memalign(size_t alignment, size_t size) {
    void* pointer = __libc_memalign(alignment, size);
    counted(sizeOf(pointer));
    return pointer;
}
void* aligned_alloc(size_t alignment, size_t size) {
    return memalign(alignment, size);
}
int posix_memalign(void** result, size_t alignment, size_t size) {
    *result = memalign(alignment, size);
    return *result || size == 0 ? 0 : 12; // ENOMEM
}
void free(void* pointer) {
    counted(-sizeOf(pointer));
    __libc_free(pointer);
}
}

namespace {

struct Measure {
    Figure milliseconds;    // over the rounds
    double peakMiB = 0;     // above what the heap held when the work began
};

// The loopback services' threads, whose time is the remote peer's, not the console's.
std::vector<const ServiceThread*> services;

// The processor time the console's work has used, on whichever thread it ran
// (a store decodes a large reply on Qt's thread pool): the process's, less the
// services'. Other programs on a busy machine do not stretch it as they stretch the clock.
double workMilliseconds() {
    double total = clockMilliseconds(CLOCK_PROCESS_CPUTIME_ID);
    for (const ServiceThread* service : services)
        total -= service->cpuMilliseconds();
    return total;
}

// One side of a ratio: the work, and what drops what a run made (outside of the time).
struct Side {
    std::function<void()> work;
    std::function<void()> release;
};

double timedRun(const Side& side) {
    const double start = workMilliseconds();
    side.work();
    const double took = workMilliseconds() - start;
    side.release();
    return took;
}

double peakOf(const Side& side) {
    // Only what is allocated and freed while counting is counted.
    heapNow = 0;
    heapPeak = 0;
    heapCounting = true;
    side.work();
    heapCounting = false;
    side.release();
    return double(heapPeak.load()) / 1048576.0;
}

// Both sides over rounds of one run of each (the first side first in even
// rounds, second in odd ones): at least ten rounds, and more while they have
// taken less than six seconds. Then the peak memory of one more run of each.
std::pair<Measure, Measure> compare(const Side& first, const Side& second) {
    std::vector<double> firstRuns;
    std::vector<double> secondRuns;
    double spent = 0;
    for (int round = 0; round < 10 || (spent < 6000 && round < 200); ++round) {
        double tookFirst = 0;
        double tookSecond = 0;
        inTurns(round, [&] { tookFirst = timedRun(first); }, [&] { tookSecond = timedRun(second); });
        firstRuns.push_back(tookFirst);
        secondRuns.push_back(tookSecond);
        spent += tookFirst + tookSecond;
    }
    return {{figureOf(firstRuns), peakOf(first)}, {figureOf(secondRuns), peakOf(second)}};
}

// ---------------------------------------------------------------- inputs

// A 4 MiB object of distinct keys, and the same bytes as an array of strings.
std::pair<QByteArray, QByteArray> objectAndArrayOfStrings() {
    QByteArray object = "{";
    for (int i = 0; object.size() < 4 * 1048576 - 64; ++i) {
        const QByteArray number = QByteArray::number(i).rightJustified(7, '0');
        object += (i ? ",\"key-" : "\"key-") + number + "\":\"value-" + number + "\"";
    }
    object += "}";
    QByteArray array = object;
    array.front() = '[';
    array.back() = ']';
    array.replace("\":\"", "\",\"");
    return {object, array};
}

// The sample's documents of one type, live ones only.
Json sampleDocuments(const char* type) {
    Json documents = Json::array();
    for (const Json& document : sampleWebsiteDocuments()) {
        if (member(document, "document_type") == type && !(member(document, "archived") == true))
            documents.push_back(document);
    }
    return documents;
}

// The sample's pages of at most `largest` bytes, and its trips, each trip
// without its sections and with two photos of its gallery when `shortTrips`.
struct Originals {
    Json pages;
    Json trips;
};
Originals originals(std::size_t largest, bool shortTrips) {
    Originals made{Json::array(), sampleDocuments("trip")};
    for (const Json& page : sampleDocuments("page")) {
        if (std::size_t(encodeJson(page).size()) <= largest)
            made.pages.push_back(page);
    }
    if (shortTrips) {
        for (Json& trip : made.trips) {
            trip["content"]["sections"] = Json::array();
            Json& gallery = trip["content"]["gallery"];
            if (gallery.size() > 2)
                gallery.erase(gallery.begin() + 2, gallery.end());
        }
    }
    return made;
}

// The website reply: the sample's home, frame and listings, and `count` pages
// and `count` trips, copies in turn of the originals, each with its own id,
// title and address.
QByteArray websiteReply(int count, const Originals& from) {
    Json sample = sampleWebsiteDocuments();
    Json documents = Json::array();
    for (const char* id : {"home", "__site_frame__", "listing-trips", "listing-past-trips"})
        documents.push_back(savedDocument(sample, id));
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        Json document = from.pages[std::size_t(i) % from.pages.size()];
        Json& content = document["content"];
        document["document_id"] = content["id"] = "page-" + n;
        content["title"] = content["title"].get<std::string>() + " " + n;
        content["path"] = "/page-" + n + "/";
        documents.push_back(std::move(document));
    }
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        Json document = from.trips[std::size_t(i) % from.trips.size()];
        Json& content = document["content"];
        document["document_id"] = content["id"] = "trip-" + n;
        content["title"] = content["title"].get<std::string>() + " " + n;
        content["slug"] = content["slug"].get<std::string>() + "-" + n;
        documents.push_back(std::move(document));
    }
    return encodeJson(Json{{"contract_version", "website-edit-v1"}, {"documents", std::move(documents)}});
}

// The catalogue reply: a row for each of the `count` trips.
QByteArray catalogReply(int count) {
    Json trips = Json::array();
    for (int i = 0; i < count; ++i) {
        const std::string id = "trip-" + std::to_string(i);
        const std::string title = "Alpine Medicine " + std::to_string(i);
        trips.push_back(tripCatalogRecord(
            tripConfiguration(id.c_str(), title.c_str(), "2026-03-01", "2026-03-08", 16, 9), 1));
    }
    return encodeJson(
        Json{{"contract_version", "tarnwick-trips-v1"}, {"mode", "sandbox"}, {"trips", std::move(trips)}});
}

// ---------------------------------------------------------------- the load

class LoadBench {
  public:
    LoadBench(int count, const Originals& from)
        : m_website(websiteReply(count, from)), m_catalog(catalogReply(count)),
          m_service([this](FakeHttpService& service) {
              service.route("GET", QStringLiteral("/website/documents"), FakeResponse::json(200, m_website));
              service.route("GET", QStringLiteral("/sandbox/trips"), FakeResponse::json(200, m_catalog));
          }) {
        m_settings.apiBaseUrl = m_service.url();
        services.push_back(&m_service);
    }
    ~LoadBench() { services.erase(std::find(services.begin(), services.end(), &m_service)); }
    LoadBench(const LoadBench&) = delete;
    LoadBench& operator=(const LoadBench&) = delete;

    qsizetype bytes() const { return m_website.size() + m_catalog.size(); }

    // Both replies parsed once, held together as the load holds them (with a
    // copy of their bytes, as the load receives them).
    Side parse() {
        return {[this] {
                    m_parsedWebsite.emplace(QByteArray(m_website.constData(), m_website.size()), Json());
                    m_parsedWebsite->second = parseJson(m_parsedWebsite->first);
                    m_parsedCatalog.emplace(QByteArray(m_catalog.constData(), m_catalog.size()), Json());
                    m_parsedCatalog->second = parseJson(m_parsedCatalog->first);
                },
                [this] {
                    m_parsedWebsite.reset();
                    m_parsedCatalog.reset();
                }};
    }

    // Everything the workspace does to load the website into the editor state.
    Side load() {
        return {[this] {
                    m_state = std::make_unique<EditorState>();
                    load(*m_state);
                },
                [this] { m_state.reset(); }};
    }

    // The save records, the catalogue rows and the link targets of loaded states.
    Side saveRecords() {
        if (!m_loaded) {
            m_loaded = std::make_unique<EditorState>();
            load(*m_loaded);
        }
        return {[this] {
                    copyTripsIntoCatalog(*m_loaded);
                    m_records = m_loaded->websiteSaveRecords();
                    m_rows = tripCatalogRows(*m_loaded);
                    m_titles = m_loaded->websiteDocuments();
                },
                [this] {
                    m_records.clear();
                    m_rows.clear();
                    m_titles.clear();
                }};
    }

  private:
    void load(EditorState& state) {
        WebsiteStore websiteStore(m_settings);
        TripCatalogStore catalogStore(m_settings);
        QList<Json> documents = runTask(websiteStore.load(QStringLiteral("bench-token")));
        TripCatalog catalog = runTask(catalogStore.load(QStringLiteral("bench-token")));
        state.loadSavedSnapshot(savedWebsiteSnapshot(std::move(documents)));
        applyTripCatalog(state, std::move(catalog));
        if (state.trips().isEmpty() || state.tripCatalog().empty())
            std::abort();
    }

    QByteArray m_website;
    QByteArray m_catalog;
    ServiceThread m_service;
    Settings m_settings = Settings::build();

    std::optional<std::pair<QByteArray, Json>> m_parsedWebsite;
    std::optional<std::pair<QByteArray, Json>> m_parsedCatalog;
    std::unique_ptr<EditorState> m_state;
    std::unique_ptr<EditorState> m_loaded;
    QList<Json> m_records;
    QList<TripConfiguration> m_rows;
    DocumentTitles m_titles;
};

// One side made of several: each one's work in turn in one run, and all of
// their results dropped after it (outside the time, as one side's are).
Side together(std::vector<Side> sides) {
    return {[sides] {
                for (const Side& side : sides)
                    side.work();
            },
            [sides] {
                for (const Side& side : sides)
                    side.release();
            }};
}

void printRatio(const char* what, const Measure& measured, const Measure& against, double target) {
    printRatioLine(what, measured.milliseconds, against.milliseconds, "ms", target);
}

void printMemoryRatio(const char* what, const Measure& measured, const Measure& against, double target) {
    const double ratio = measured.peakMiB / against.peakMiB;
    std::printf("  %s\n    %9.1f MiB against %9.1f MiB: %5.2f× (target ≤ %g×) %s\n", what, measured.peakMiB,
                against.peakMiB, ratio, target, ratio <= target ? "ok" : "MISSED");
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);

    std::printf("JSON load benchmark: median (least to most) of each side's rounds\n");
    {
        const auto [object, array] = objectAndArrayOfStrings();
        Json parsed;
        const auto release = [&parsed] { parsed = Json(); };
        const auto [objectParse, arrayParse] = compare({[&] { parsed = parseJson(object); }, release},
                                                       {[&] { parsed = parseJson(array); }, release});
        std::printf("parse of %.1f MiB:\n", double(object.size()) / 1048576.0);
        printRatio("object of distinct keys / array of strings", objectParse, arrayParse, 2);
    }

    {
        QFile file(QStringLiteral(TARNWICK_COLLIDING_KEYS_FILE));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "json-load: cannot read %s: %s\n", TARNWICK_COLLIDING_KEYS_FILE,
                         qPrintable(file.errorString()));
            return 1;
        }
        const QByteArray colliding = file.readAll();
        const Json collidingObject = parseJson(colliding);
        const int count = int(collidingObject.size());
        const QByteArray ordinary = objectOfKeys(ordinaryKeys(count));
        Json parsed;
        const auto release = [&parsed] { parsed = Json(); };
        const auto [collidingParse, ordinaryParse] = compare({[&] { parsed = parseJson(colliding); }, release},
                                                             {[&] { parsed = parseJson(ordinary); }, release});
        std::printf("parse of %d keys (%.1f MiB):\n", count, double(colliding.size()) / 1048576.0);
        printRatio("keys chosen to collide / ordinary keys", collidingParse, ordinaryParse, 2);
    }

    const Originals small = originals(512, true);
    LoadBench thousand(1000, originals(std::numeric_limits<std::size_t>::max(), false));
    LoadBench lone(1000, small);
    for (LoadBench* bench : {&thousand, &lone}) {
        const auto [load, parse] = compare(bench->load(), bench->parse());
        std::printf("load of 1,000 pages, trips and catalogue rows, %s documents (%.1f MiB of replies):\n",
                    bench == &thousand ? "the sample's whole" : "short", double(bench->bytes()) / 1048576.0);
        printRatio("time, whole load / parseJson", load, parse, 1.3);
        printMemoryRatio("peak memory, whole load / parseJson", load, parse, 2);
    }

    LoadBench tenThousand(10000, small);
    std::vector<std::unique_ptr<LoadBench>> ten;
    std::vector<Side> tenLoadSides;
    std::vector<Side> tenSaveSides;
    for (int i = 0; i < 10; ++i) {
        ten.push_back(std::make_unique<LoadBench>(1000, small));
        tenLoadSides.push_back(ten.back()->load());
        tenSaveSides.push_back(ten.back()->saveRecords());
    }
    const auto [bigLoad, tenLoads] = compare(tenThousand.load(), together(tenLoadSides));
    const auto [bigSaves, tenSaves] = compare(tenThousand.saveRecords(), together(tenSaveSides));
    std::printf("10,000 of each (%.1f MiB of replies) against ten times 1,000 in one run:\n",
                double(tenThousand.bytes()) / 1048576.0);
    printRatio("time, whole load", bigLoad, tenLoads, 1.2);
    printRatio("time, save records", bigSaves, tenSaves, 1.2);
    return 0;
}
