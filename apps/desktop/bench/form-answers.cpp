// How fast Forms → Submissions keeps up with many submissions: a keystroke in
// "Search answers" and a press of "Load more responses", with 500 and with
// 5,000 submissions loaded.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/bin/form-answers [rounds, default 12] [--largest]
//
// With --largest, only the largest legal page (the last section below) is measured.
//
// The submissions are made up of a few forms (contact, scholarship, instructor
// and e-mail list answers: names, e-mail addresses, phone numbers, messages of
// one to several sentences, consents and attachments), sent as pages of 50 in
// the service's reply bytes. The console's side is the real FormAnswers screen
// in forms mode in a window of 1280 by 860, whose load parses each page's
// bytes, with the console's style sheet. The floor is the least a table of the
// same cell texts does: a bare QTableView over a QStandardItemModel of them
// behind a QSortFilterProxyModel (matching the search in every column,
// ignoring case), fed after a parse of the same bytes, with a search field and
// a "Load more" button, in a window of the same size, with the console's font
// and palette and no rule of its style sheet. Each action is timed from the
// key press or click until its window is idle: the events it caused, the
// repaint included, handled and nothing its views put off left pending (a
// page, besides, until its rows are in, whatever ran on a worker). Per
// round, each side types fifty keystrokes (words typed and taken back) and
// takes one more page; the sides take turns, which goes first
// alternating, for at least ten rounds. A page's time is taken with the same
// number of submissions loaded before it in every round: the table is read
// back to that count, untimed, between rounds. Printed: each side's mean
// keystroke and its page time, medians over the rounds with their spread, the
// slowest single action (a freeze), and the verdicts (a keystroke at most 2
// times the floor and under 16 ms at 5,000; no action over 100 ms; a page at
// 5,000 within 2 times a page at 500, that is in time proportional to the page).
//
// Then the largest legal page: 6,823 submissions, each with one distinct
// answer of 1,990 characters in the "Name" column (15.5 MB of reply, under the
// 16 MiB cap), parsed on a worker as the store does. Each round opens the
// screen on it and times its first rows drawn, and all its rows measured,
// with the longest time the user-interface thread was held meanwhile; the
// floor, in turns with it, is the bare table fed the same page after the same
// parse, timed to its first rows drawn (targets: first rows within 1 s, no
// hold over 100 ms).

#include "bench-figures.h"
#include "bench-screens.h"
#include "foundation/off-thread.h"
#include "freeze-watch.h"
#include "website-editor/form-answers/form-answers.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>

namespace {

constexpr int pageSize = 50;
const QSize windowSize(1280, 860);

QString uuidOf(int group, int index) {
    return QStringLiteral("%1-0000-4000-8000-%2").arg(group, 8, 16, QLatin1Char('0')).arg(index, 12, 10, QLatin1Char('0'));
}

// The submission at `index` (0 the newest): the same for every run.
Json submissionAt(int index) {
    std::mt19937 random(std::uint32_t(index) * 2654435761u + 7u);
    auto pick = [&random](std::initializer_list<const char*> words) {
        return QString::fromUtf8(*(words.begin() + random() % words.size()));
    };
    const QString first = pick({"Ada", "Grace", "Lin", "Amara", "Jonas", "Priya", "Mateo", "Sofia", "Kwame", "Elif"});
    const QString last = pick({"Okafor", "Lindqvist", "Moreau", "Tanaka", "Haddad", "Novak", "Silva", "Brennan"});
    const QString email = first.toLower() + QLatin1Char('.') + last.toLower() + QString::number(index) +
                          pick({"@example.org", "@mail.test", "@clinic.example", "@uni.example"});
    const QString sentence = pick({"I am a third-year medical student interested in wilderness medicine. ",
                                   "Could you tell me more about the reef rescue trip in March? ",
                                   "Our clinic would like to send two nurses on the Andes course. ",
                                   "Is there a discount for residents, and can the deposit be split? ",
                                   "I led search and rescue teams for six years and teach first aid. "});
    const int sentences = 1 + int(random() % 6);
    const int form = int(random() % 4);
    const char* titles[] = {"Contact Us", "Scholarship application", "Instructor application", "Email list"};
    Json answers = Json::array();
    answers.push_back({{"id", "name"}, {"label", "Full name"}, {"type", "text"},
                       {"value", (first + QLatin1Char(' ') + last).toStdString()}});
    answers.push_back({{"id", "email"}, {"label", "Email"}, {"type", "email"}, {"value", email.toStdString()}});
    if (form != 3)
        answers.push_back({{"id", "phone"}, {"label", "Phone number"}, {"type", "tel"},
                           {"value", QStringLiteral("+1 555 %1").arg(1000 + index % 9000).toStdString()}});
    if (form != 3)
        answers.push_back({{"id", "message"}, {"label", "Message"}, {"type", "textarea"},
                           {"value", sentence.repeated(sentences).trimmed().toStdString()}});
    if (form == 1)
        answers.push_back({{"id", "interests"}, {"label", "Interests"}, {"type", "checkbox-group"},
                           {"value", Json::array({"Wilderness medicine", "Diving"})}});
    Json files = Json::array();
    for (int f = 0; f < int(random() % 3) && form != 3; ++f)
        files.push_back({{"id", uuidOf(0xf0 + f, index).toStdString()},
                         {"name", pick({"cv.pdf", "uploads/reference letter.pdf", "transcript.pdf"}).toStdString()}});
    Json consents = Json::array({{{"name", "contact_consent"}, {"accepted", true}}});
    if (form == 3)
        consents.push_back({{"name", "marketing_updates"}, {"accepted", random() % 2 == 0}});
    return {{"id", uuidOf(0x5b, index).toStdString()},
            {"form_title", titles[form]},
            {"submitted_at", QStringLiteral("2026-%1-%2T%3:%4:00Z")
                                 .arg(1 + index % 12, 2, 10, QLatin1Char('0'))
                                 .arg(1 + index % 28, 2, 10, QLatin1Char('0'))
                                 .arg(index % 24, 2, 10, QLatin1Char('0'))
                                 .arg(index % 60, 2, 10, QLatin1Char('0'))
                                 .toStdString()},
            {"answers", answers},
            {"files", files},
            {"consents", consents}};
}

// The reply bytes of page `page` (0 the newest), made once: every page has a next one.
const QByteArray& pageBytes(int page) {
    static std::map<int, QByteArray> made;
    QByteArray& bytes = made[page];
    if (bytes.isEmpty()) {
        Json submissions = Json::array();
        for (int i = 0; i < pageSize; ++i)
            submissions.push_back(submissionAt(page * pageSize + i));
        bytes = encodeJson(Json{{"contract_version", "website-forms-v1"},
                                {"submissions", submissions},
                                {"next_before", QString::number(page + 1).toStdString()}});
    }
    return bytes;
}

// Times a click on `button` until `done` holds and its window is idle: a page
// read on a worker thread leaves the window idle before its rows are in.
double timedClick(QPushButton* button, const std::function<bool()>& done) {
    untilIdle(*button->window());
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(button, Qt::LeftButton);
    runUntil(done);
    untilIdle(*button->window());
    return double(timer.nsecsElapsed()) / 1e6;
}

// The console's side: the real screen, its pages parsed from the reply bytes.
struct Console {
    std::unique_ptr<FormAnswers> screen;

    Console() {
        auto load = [](std::optional<QString> before) -> QCoro::Task<Json> {
            co_return parseJson(pageBytes(before ? before->toInt() : 0));
        };
        auto download = [](QString, Json) -> QCoro::Task<> { co_return; };
        screen = std::make_unique<FormAnswers>(FormAnswers::Options{.embedded = true}, load, download);
        useConsoleStyleSheet(*screen);
        screen->resize(windowSize);
        screen->show();
    }
    QLineEdit* search() const { return screen->findChild<QLineEdit*>(QStringLiteral("FormAnswersSearch")); }
    QPushButton* loadMore() const { return screen->findChild<QPushButton*>(QStringLiteral("FormAnswersLoadMore")); }
    qsizetype loaded() const { return screen->state().submissions().size(); }
    bool loading() const { return screen->state().loading(); }
    // The newest page again, then older ones up to `count`, untimed.
    void readBackTo(qsizetype count) {
        screen->state().read();
        runUntil([this] { return !loading(); });
        while (loaded() < count) {
            QTest::mouseClick(loadMore(), Qt::LeftButton);
            runUntil([this] { return !loading(); });
        }
        settle();
    }
};

// The floor: a bare table of the same cell texts behind a filter proxy.
struct Floor {
    QWidget window;
    QLineEdit* field = nullptr;
    QPushButton* more = nullptr;
    QStandardItemModel model;
    QSortFilterProxyModel proxy;
    int pages = 0;

    Floor() {
        auto* layout = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        auto* table = new QTableView(&window);
        more = new QPushButton(QStringLiteral("Load more responses"), &window);
        model.setHorizontalHeaderLabels(sheetHeadings({QStringLiteral("Name"), QStringLiteral("Email"),
                                                       QStringLiteral("Phone")}, {}));
        proxy.setSourceModel(&model);
        proxy.setFilterKeyColumn(-1);
        proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);
        table->setModel(&proxy);
        layout->addWidget(field);
        layout->addWidget(table, 1);
        layout->addWidget(more);
        QObject::connect(field, &QLineEdit::textChanged, &proxy,
                         [this](const QString& text) { proxy.setFilterFixedString(text); });
        QObject::connect(more, &QPushButton::clicked, &window, [this] { appendPage(); });
        window.resize(windowSize);
        window.show();
    }
    void appendPage() {
        const Json reply = parseJson(pageBytes(pages));
        const QStringList columns{QStringLiteral("Name"), QStringLiteral("Email"), QStringLiteral("Phone")};
        for (const Json& submission : reply["submissions"]) {
            const FormAnswersSheet::Row row = formAnswersRow(submission, 0, columns, {});
            QList<QStandardItem*> items;
            for (const QString& cell : row.cells)
                items.append(new QStandardItem(cell));
            QStringList names;
            for (const AnswerAttachment& attachment : row.attachments)
                names.append(attachment.name);
            items.append(new QStandardItem(names.isEmpty() ? QStringLiteral("—") : names.join(QStringLiteral(", "))));
            model.appendRow(items);
        }
        ++pages;
    }
    qsizetype loaded() const { return model.rowCount(); }
    void readBackTo(qsizetype count) {
        model.removeRows(0, model.rowCount());
        pages = 0;
        while (loaded() < count)
            appendPage();
        settle();
    }
};

// ---------------------------------------------------------------- the largest legal page

constexpr int largestPageSubmissions = 6823;
constexpr int largestAnswerChars = 1990;

// The page: each submission's one answer distinct (its number first), words and blanks.
const QByteArray& largestPageBytes() {
    static QByteArray bytes;
    if (bytes.isEmpty()) {
        Json submissions = Json::array();
        std::mt19937 random(11);
        for (int index = 0; index < largestPageSubmissions; ++index) {
            QString value = QString::number(index) + QLatin1Char(' ');
            while (value.size() < largestAnswerChars) {
                const int letters = 2 + int(random() % 8);
                for (int i = 0; i < letters && value.size() < largestAnswerChars; ++i)
                    value.append(QChar(u'a' + char16_t(random() % 26)));
                if (value.size() < largestAnswerChars)
                    value.append(QLatin1Char(' '));
            }
            submissions.push_back({{"id", uuidOf(0x6a, index).toStdString()},
                                   {"form_title", "Contact Us"},
                                   {"submitted_at", "2026-03-01T12:30:00Z"},
                                   {"answers", Json::array({{{"id", "name"}, {"label", "Name"}, {"type", "text"},
                                                             {"value", value.toStdString()}}})},
                                   {"files", Json::array()},
                                   {"consents", Json::array()}});
        }
        bytes = encodeJson(Json{{"contract_version", "website-forms-v1"},
                                {"submissions", std::move(submissions)},
                                {"next_before", nullptr}});
        if (bytes.size() > 16 * 1024 * 1024) {
            std::fprintf(stderr, "form-answers: the largest page is over the reply cap\n");
            std::exit(1);
        }
    }
    return bytes;
}

struct Largest {
    double firstRows = 0; // ms from opening to the first rows drawn
    double measured = 0;  // ms to every row measured
    double held = 0;      // the longest hold meanwhile
};

Largest consoleLargest() {
    settle();
    Largest result;
    FreezeWatch watch;
    QElapsedTimer clock;
    clock.start();
    auto load = [](std::optional<QString>) -> QCoro::Task<Json> {
        QCoro::Task<Json> parsing = offThread([] { return parseJson(largestPageBytes()); });
        co_return co_await std::move(parsing);
    };
    auto download = [](QString, Json) -> QCoro::Task<> { co_return; };
    auto screen = std::make_unique<FormAnswers>(FormAnswers::Options{.embedded = true}, load, download);
    screen->resize(windowSize);
    screen->show();
    Paints paints(screen->table()->viewport());
    int before = 0;
    runUntil([&] {
        if (screen->model().rowCount() == 0)
            before = paints.count;
        return screen->model().rowCount() > 0 && paints.count > before;
    });
    result.firstRows = clock.nsecsElapsed() / 1e6;
    runUntil([&] { return screen->rowsMeasured(); });
    settle();
    result.measured = clock.nsecsElapsed() / 1e6;
    result.held = watch.longest();
    screen.reset();
    settle();
    return result;
}

Largest floorLargest() {
    settle();
    Largest result;
    FreezeWatch watch;
    QElapsedTimer clock;
    clock.start();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* table = new QTableView(&window);
    table->setObjectName(QStringLiteral("FormAnswersTable"));
    QStandardItemModel model;
    const QStringList columns{QStringLiteral("Name"), QStringLiteral("Email"), QStringLiteral("Phone")};
    model.setHorizontalHeaderLabels(sheetHeadings(columns, {}));
    layout->addWidget(table);
    window.resize(windowSize);
    window.show();
    std::optional<Json> reply;
    [](std::optional<Json>& into) -> QCoro::Task<> {
        QCoro::Task<Json> parsing = offThread([] { return parseJson(largestPageBytes()); });
        into = co_await std::move(parsing);
    }(reply);
    runUntil([&] { return reply.has_value(); });
    for (const Json& submission : (*reply)["submissions"]) {
        const FormAnswersSheet::Row row = formAnswersRow(submission, 0, columns, {});
        QList<QStandardItem*> items;
        for (const QString& cell : row.cells)
            items.append(new QStandardItem(cell));
        items.append(new QStandardItem(QStringLiteral("—")));
        model.appendRow(items);
    }
    // The rows are given to the view at once.
    table->setModel(&model);
    Paints paints(table->viewport());
    runUntil([&] { return paints.count > 0; });
    result.firstRows = result.measured = clock.nsecsElapsed() / 1e6;
    result.held = watch.longest();
    return result;
}

void measureLargest(int rounds) {
    std::printf("The largest legal page: %d submissions of one %d-character answer, %.1f MB\n", largestPageSubmissions,
                largestAnswerChars, largestPageBytes().size() / 1e6);
    std::vector<double> first, measured, held, floorFirst, floorHeld;
    consoleLargest();
    floorLargest();
    for (int round = 0; round < rounds; ++round) {
        inTurns(
            round,
            [&] {
                const Largest console = consoleLargest();
                first.push_back(console.firstRows);
                measured.push_back(console.measured);
                held.push_back(console.held);
            },
            [&] {
                const Largest floor = floorLargest();
                floorFirst.push_back(floor.firstRows);
                floorHeld.push_back(floor.held);
            });
        std::printf("  round %2d: first rows %7.1f ms (floor %7.1f), all measured %7.1f ms, longest hold %6.1f ms "
                    "(floor %6.1f)\n",
                    round + 1, first.back(), floorFirst.back(), measured.back(), held.back(), floorHeld.back());
    }
    const Figure firstRows = figureOf(first);
    const double mostHeld = *std::max_element(held.begin(), held.end());
    std::printf("the largest legal page, median (least to most):\n");
    printRatioLine("first rows drawn: FormAnswers / bare table", firstRows, figureOf(floorFirst), "ms", 2);
    std::printf("    first rows within 1 s: %s\n", firstRows.median < 1000 ? "ok" : "MISSED");
    std::printf("  every row measured: ");
    printFigure(figureOf(measured), "ms");
    std::printf("\n  longest hold of the user-interface thread: FormAnswers ");
    printFigure(figureOf(held), "ms");
    std::printf(", bare table ");
    printFigure(figureOf(floorHeld), "ms");
    std::printf(" (target: none over 100 ms; slowest %.1f ms) %s\n", mostHeld, mostHeld <= 100 ? "ok" : "MISSED");
}

struct Sizes {
    Figure consoleKey, floorKey, consolePage, floorPage;
    double consoleMost = 0, floorMost = 0;
};

Sizes measure(int submissions, int rounds) {
    Console console;
    Floor floor;
    if (!QTest::qWaitForWindowExposed(console.screen.get()) || !QTest::qWaitForWindowExposed(&floor.window)) {
        std::fprintf(stderr, "form-answers: no window shown (run it on an X display, e.g. under xvfb-run)\n");
        std::exit(1);
    }
    // Fifty keystrokes.
    const QList<int> keys = wordKeystrokes({"reef", "ada", "nurse", "@mail", "zq"});
    const qsizetype before = submissions - pageSize;
    std::vector<double> consoleKeys, floorKeys, consolePages, floorPages;
    Sizes sizes;
    auto consoleRound = [&] {
        console.readBackTo(before);
        const double page =
            timedClick(console.loadMore(), [&] { return console.loaded() == submissions && !console.loading(); });
        if (console.loaded() != submissions)
            std::abort();
        consolePages.push_back(page);
        const KeystrokeTimes typed = typeKeystrokes(console.search(), keys, true);
        consoleKeys.push_back(typed.mean);
        sizes.consoleMost = std::max({sizes.consoleMost, typed.most, page});
    };
    auto floorRound = [&] {
        floor.readBackTo(before);
        const double page = timedClick(floor.more, [&] { return floor.loaded() == submissions; });
        if (floor.loaded() != submissions)
            std::abort();
        floorPages.push_back(page);
        const KeystrokeTimes typed = typeKeystrokes(floor.field, keys, true);
        floorKeys.push_back(typed.mean);
        sizes.floorMost = std::max({sizes.floorMost, typed.most, page});
    };
    // One round of each unmeasured first: fonts and glyphs cached.
    consoleRound();
    floorRound();
    consoleKeys.clear(), floorKeys.clear(), consolePages.clear(), floorPages.clear();
    sizes.consoleMost = sizes.floorMost = 0;
    for (int round = 0; round < rounds; ++round) {
        inTurns(round, consoleRound, floorRound);
        std::printf("  %5d, round %2d: keystroke %7.2f ms (floor %6.2f), a page %7.2f ms (floor %6.2f)\n", submissions,
                    round + 1, consoleKeys.back(), floorKeys.back(), consolePages.back(), floorPages.back());
    }
    sizes.consoleKey = figureOf(consoleKeys);
    sizes.floorKey = figureOf(floorKeys);
    sizes.consolePage = figureOf(consolePages);
    sizes.floorPage = figureOf(floorPages);
    return sizes;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool largestOnly = arguments.contains(QStringLiteral("--largest"));
    const QStringList numbers = QStringList(arguments).filter(QRegularExpression(QStringLiteral("^[0-9]+$")));
    const int rounds = std::max(10, numbers.isEmpty() ? 12 : numbers.constFirst().toInt());
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    useConsoleFontAndPalette();
    if (largestOnly) {
        measureLargest(rounds);
        return 0;
    }

    std::printf("Forms → Submissions, pages of %d, %d rounds each side, in turns\n", pageSize, rounds);
    const Sizes small = measure(500, rounds);
    const Sizes large = measure(5000, rounds);

    for (const auto& [count, sizes] : {std::pair{500, &small}, std::pair{5000, &large}}) {
        std::printf("%d submissions, median (least to most):\n", count);
        char what[160];
        std::snprintf(what, sizeof what, "a search keystroke: FormAnswers / bare QSortFilterProxyModel (%d)", count);
        printRatioLine(what, sizes->consoleKey, sizes->floorKey, "ms", 2);
        std::snprintf(what, sizeof what, "\"Load more responses\", its %d-th page: FormAnswers / bare table", count / pageSize);
        printRatioLine(what, sizes->consolePage, sizes->floorPage, "ms", 2);
        std::printf("  slowest single action: FormAnswers %.1f ms, floor %.1f ms (target ≤ 100 ms) %s\n",
                    sizes->consoleMost, sizes->floorMost, sizes->consoleMost <= 100 ? "ok" : "MISSED");
    }
    std::printf("at 5,000, a keystroke under a frame at 60 Hz: %.2f ms (target < 16 ms) %s\n", large.consoleKey.median,
                large.consoleKey.median < 16 ? "ok" : "MISSED");
    printRatioLine("a page at 5,000 / a page at 500 (proportional to the page, not to what is loaded)",
                   large.consolePage, small.consolePage, "ms", 2);
    measureLargest(rounds);
    return 0;
}
