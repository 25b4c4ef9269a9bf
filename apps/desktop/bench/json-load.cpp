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
//     one parseJson of the same bytes: time (at most 1.5×) and peak memory
//     (at most 2×);
//   - the same load, and the building of the save records, at 10,000 of each
//     against 1,000 (at most 12×: linear).
// The two sides of a ratio are timed in turns, one run of each a round, so
// that whatever else the machine does at the time slows both alike; each
// side's figure is its best run, in processor time of the thread doing the
// work (the loopback service runs on a thread of its own). A run of the
// 1,000 side of the last two ratios works through ten workspaces of 1,000,
// so that both sides of a round do as much work over as much memory, and
// counts a tenth of its time. Memory is what the heap holds above what it
// held before, counted by the allocation functions below in one more run.
#include "foundation/json.h"
#include "support/colliding-keys.h"
#include "support/fake-http-service.h"
#include "support/run-task.h"
#include "support/sample-website.h"
#include "support/website-fixtures.h"
#include "website-editor/shared-pages/editor-state.h"
#include "website-editor/shared-pages/website-store.h"
#include "website-editor/shared-pages/workspace-saving.h"
#include "website-editor/trips/trip-catalog-store.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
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
    double milliseconds = 0;
    double peakMiB = 0; // above what the heap held when the work began
};

// The processor time this thread has used: the console's own work, which
// other programs on a busy machine do not stretch as they stretch the clock.
double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// One side of a ratio: the work, what drops what a run made (outside of the
// time), and how many units of the figure one run is.
struct Side {
    std::function<void()> work;
    std::function<void()> release;
    int units = 1;
};

double timedRun(const Side& side) {
    const double start = threadMilliseconds();
    side.work();
    const double took = threadMilliseconds() - start;
    side.release();
    return took;
}

Measure peakOf(const Side& side) {
    // Only what is allocated and freed while counting is counted.
    heapNow = 0;
    heapPeak = 0;
    heapCounting = true;
    side.work();
    heapCounting = false;
    side.release();
    return {0, double(heapPeak.load()) / 1048576.0 / side.units};
}

// The best time of each side, over rounds of one run of each (the first side
// first in even rounds, second in odd ones): at least five rounds, and more
// while they have taken less than four seconds. Then the peak memory of one
// more run of each.
std::pair<Measure, Measure> compare(const Side& first, const Side& second) {
    double bestFirst = 1e300;
    double bestSecond = 1e300;
    double spent = 0;
    for (int round = 0; round < 5 || (spent < 4000 && round < 200); ++round) {
        double tookFirst = 0;
        double tookSecond = 0;
        if (round % 2 == 0) {
            tookFirst = timedRun(first);
            tookSecond = timedRun(second);
        } else {
            tookSecond = timedRun(second);
            tookFirst = timedRun(first);
        }
        bestFirst = std::min(bestFirst, tookFirst / first.units);
        bestSecond = std::min(bestSecond, tookSecond / second.units);
        spent += tookFirst + tookSecond;
    }
    Measure a = peakOf(first);
    Measure b = peakOf(second);
    a.milliseconds = bestFirst;
    b.milliseconds = bestSecond;
    return {a, b};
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

// The website reply: the sample's home, frame and listings, `count` pages and
// `count` trips made from the sample's, each with its own id and title. The
// trips leave out their long sections and keep two photos of their gallery,
// so that 10,000 of each stay within the website client's 16 MiB reply cap.
QByteArray websiteReply(int count) {
    Json sample = sampleWebsiteDocuments();
    Json documents = Json::array();
    for (const char* id : {"home", "__site_frame__", "listing-trips", "listing-past-trips"})
        documents.push_back(savedDocument(sample, id));
    const Json& page = savedDocument(sample, "page-reviews");
    Json& trip = savedDocument(sample, "trip-alpine-medicine-2026");
    trip["content"]["sections"] = Json::array();
    Json& gallery = trip["content"]["gallery"];
    if (gallery.size() > 2)
        gallery.erase(gallery.begin() + 2, gallery.end());
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        Json document = page;
        document["document_id"] = document["content"]["id"] = "page-" + n;
        document["content"]["title"] = "Reviews " + n;
        document["content"]["path"] = "/reviews-" + n + "/";
        documents.push_back(std::move(document));
    }
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        Json document = trip;
        document["document_id"] = document["content"]["id"] = "trip-" + n;
        document["content"]["title"] = "Alpine Medicine " + n;
        document["content"]["slug"] = "alpine-medicine-" + n;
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

// The loopback service answering the load, on a thread of its own: it stands
// for a remote peer, so its work runs beside the console's, not in its event loop.
class ServiceThread {
  public:
    explicit ServiceThread(const std::function<void(FakeHttpService&)>& setUp) {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_context,
            [this, &setUp] {
                m_service = new FakeHttpService;
                setUp(*m_service);
            },
            Qt::BlockingQueuedConnection);
    }
    ~ServiceThread() {
        QMetaObject::invokeMethod(
            &m_context, [this] { delete m_service; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    QUrl url() const { return m_service->url(); }

  private:
    QThread m_thread;
    QObject m_context;
    FakeHttpService* m_service = nullptr;
};

class LoadBench {
  public:
    // `workspaces`: how many workspaces of `count` each a run of load() and
    // saveRecords() works through.
    LoadBench(int count, int workspaces)
        : m_website(websiteReply(count)), m_catalog(catalogReply(count)), m_workspaces(workspaces),
          m_service([this](FakeHttpService& service) {
              service.route("GET", QStringLiteral("/website/documents"), FakeResponse::json(200, m_website));
              service.route("GET", QStringLiteral("/sandbox/trips"), FakeResponse::json(200, m_catalog));
          }) {
        m_settings.apiBaseUrl = m_service.url();
    }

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
                    for (int i = 0; i < m_workspaces; ++i) {
                        m_states.push_back(std::make_unique<EditorState>());
                        load(*m_states.back());
                    }
                },
                [this] { m_states.clear(); }, m_workspaces};
    }

    // The save records, the catalogue rows and the link targets of loaded states.
    Side saveRecords() {
        if (m_loaded.empty()) {
            for (int i = 0; i < m_workspaces; ++i) {
                m_loaded.push_back(std::make_unique<EditorState>());
                load(*m_loaded.back());
            }
        }
        return {[this] {
                    for (const std::unique_ptr<EditorState>& state : m_loaded) {
                        copyTripsIntoCatalog(*state);
                        m_records.push_back(state->websiteSaveRecords());
                        m_rows.push_back(tripCatalogRows(*state));
                        m_titles.push_back(state->websiteDocuments());
                    }
                },
                [this] {
                    m_records.clear();
                    m_rows.clear();
                    m_titles.clear();
                },
                m_workspaces};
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
    int m_workspaces;
    ServiceThread m_service;
    Settings m_settings = Settings::build();

    std::optional<std::pair<QByteArray, Json>> m_parsedWebsite;
    std::optional<std::pair<QByteArray, Json>> m_parsedCatalog;
    std::vector<std::unique_ptr<EditorState>> m_states;
    std::vector<std::unique_ptr<EditorState>> m_loaded;
    std::vector<QList<Json>> m_records;
    std::vector<QList<TripConfiguration>> m_rows;
    std::vector<DocumentTitles> m_titles;
};

void printRatio(const char* what, double measured, double against, const char* unit, double target) {
    const double ratio = measured / against;
    std::printf("  %-44s %9.1f %s against %9.1f %s: %5.2f× (target ≤ %g×) %s\n", what, measured, unit,
                against, unit, ratio, target, ratio <= target ? "ok" : "MISSED");
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);

    std::printf("JSON load benchmark\n");
    {
        const auto [object, array] = objectAndArrayOfStrings();
        Json parsed;
        const auto release = [&parsed] { parsed = Json(); };
        const auto [objectParse, arrayParse] = compare({[&] { parsed = parseJson(object); }, release},
                                                       {[&] { parsed = parseJson(array); }, release});
        std::printf("parse of %.1f MiB:\n", double(object.size()) / 1048576.0);
        printRatio("object of distinct keys / array of strings", objectParse.milliseconds,
                   arrayParse.milliseconds, "ms", 2);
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
        printRatio("keys chosen to collide / ordinary keys", collidingParse.milliseconds,
                   ordinaryParse.milliseconds, "ms", 2);
    }

    LoadBench thousand(1000, 1);
    const auto [load, parse] = compare(thousand.load(), thousand.parse());
    std::printf("load of 1,000 pages, trips and catalogue rows (%.1f MiB of replies):\n",
                double(thousand.bytes()) / 1048576.0);
    printRatio("time, whole load / parseJson", load.milliseconds, parse.milliseconds, "ms", 1.5);
    printRatio("peak memory, whole load / parseJson", load.peakMiB, parse.peakMiB, "MiB", 2);

    LoadBench tenThousand(10000, 1);
    LoadBench tenTimesThousand(1000, 10);
    const auto [bigLoad, smallLoads] = compare(tenThousand.load(), tenTimesThousand.load());
    const auto [bigSaves, smallSaves] = compare(tenThousand.saveRecords(), tenTimesThousand.saveRecords());
    std::printf("10,000 of each against 1,000:\n");
    printRatio("time, whole load", bigLoad.milliseconds, smallLoads.milliseconds, "ms", 12);
    printRatio("time, save records", bigSaves.milliseconds, smallSaves.milliseconds, "ms", 12);
    return 0;
}
