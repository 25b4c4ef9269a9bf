// How long the largest legal error reply holds the user-interface thread
// (what a user feels: the window frozen after pressing "Save template").
//
//   error-reply [rounds, default 10]
//
// The e-mail template service answers a save with status 400 and an `error`
// of 16,000,000 characters (words and line ends, 16 MB, under the client's
// cap of 16 MiB), from a loopback fake service on a thread of its own. In
// turns, each round:
// - the console: the template editor of the console's look at 1280 by 860,
//   "Save template" pressed, until its error line shows the service's text
//   (bounded) and the window has been drawn;
// - the floor: the same reply fetched by a bare QNetworkAccessManager, its
//   JSON decoded on a worker thread, and its first 300 characters put in a
//   label of a window of the same size, drawn.
// While each runs, a timer of 1 ms on the user-interface thread records the
// longest time between two of its ticks: the longest freeze. Printed are the
// medians (least to most) of the longest freeze of each side (target: the
// console's under 100 ms) and of the whole time from the press to the text drawn.

#include "bench-figures.h"
#include "bench-screens.h"
#include "emails/email-template-editor.h"
#include "emails/email-templates-store.h"
#include "foundation/json.h"
#include "foundation/off-thread.h"
#include "freeze-watch.h"
#include "service-thread.h"
#include "support/email-fixtures.h"

#include <QEventLoop>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr qsizetype errorChars = 16'000'000;

QByteArray errorReply() {
    std::string text;
    text.reserve(errorChars);
    static const std::string line = "The selection could not be saved because the draft is not valid here.\n";
    while (text.size() + line.size() <= std::size_t(errorChars))
        text += line;
    text.append(std::size_t(errorChars) - text.size(), 'x');
    return encodeJson(Json{{"error", std::move(text)}});
}

struct Run {
    double freeze = 0;
    double total = 0;
};

QLabel* visibleLabel(QWidget* root, const QString& name) {
    for (QLabel* label : root->findChildren<QLabel*>(name)) {
        if (label->isVisible() && !label->text().isEmpty())
            return label;
    }
    return nullptr;
}

Run console(const Settings& settings) {
    Json templ = sampleEmailCatalogue()["templates"][0];
    EmailTemplatesStore store(QStringLiteral("bench-token"), settings);
    EmailTemplateEditor editor(
        templ, sampleEmailCatalogue()["variables"],
        [store](Json draft) -> QCoro::Task<EmailTemplate> {
            co_await store.save(1, 0, std::move(draft));
            co_return EmailTemplate{};
        },
        [](Json) -> QCoro::Task<HtmlPreview> { co_return Json::object(); }, [] {});
    editor.resize(1280, 860);
    editor.show();
    if (!QTest::qWaitForWindowExposed(&editor))
        std::abort();
    settle();
    QPushButton* save = nullptr;
    for (QPushButton* button : editor.findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Save template"))
            save = button;
    }
    if (!save)
        std::abort();
    Run run;
    QElapsedTimer clock;
    {
        FreezeWatch watch;
        clock.start();
        save->click();
        while (editor.isSaving() || !visibleLabel(&editor, QStringLiteral("EmailEditorError")))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        settle();
        run.total = clock.nsecsElapsed() / 1e6;
        run.freeze = watch.longest();
    }
    if (!editor.error() || editor.error()->size() < errorChars)
        std::abort();
    return run;
}

Run floor(QNetworkAccessManager& network, const QUrl& url) {
    QWidget window;
    window.resize(1280, 860);
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(&window);
    label->setWordWrap(true);
    layout->addWidget(label);
    layout->addStretch(1);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::abort();
    settle();
    Run run;
    QElapsedTimer clock;
    {
        FreezeWatch watch;
        clock.start();
        QNetworkRequest request(url);
        request.setRawHeader("authorization", "Bearer bench-token");
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json; charset=utf-8"));
        QNetworkReply* reply = network.put(request, QByteArray("{}"));
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        QByteArray body = reply->readAll();
        reply->deleteLater();
        QFuture<QString> decoded = QtConcurrent::run([body = std::move(body)] {
            return textOf(parseJson(body)["error"]).left(300);
        });
        while (!decoded.isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        label->setText(decoded.result());
        settle();
        run.total = clock.nsecsElapsed() / 1e6;
        run.freeze = watch.longest();
    }
    return run;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    useConsoleLook(app);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const QByteArray reply = errorReply();
    ServiceThread service([&](FakeHttpService& fake) {
        fake.route("PUT", QStringLiteral("/email-templates"), FakeResponse::json(400, reply));
    });
    Settings settings = Settings::build();
    settings.apiBaseUrl = service.url();
    QUrl url = service.url();
    url.setPath(QStringLiteral("/email-templates"));
    QNetworkAccessManager network;

    std::vector<double> consoleFreeze, consoleTotal, floorFreeze, floorTotal;
    for (int round = 0; round < rounds; ++round) {
        Run a, b;
        inTurns(round, [&] { a = console(settings); }, [&] { b = floor(network, url); });
        consoleFreeze.push_back(a.freeze);
        consoleTotal.push_back(a.total);
        floorFreeze.push_back(b.freeze);
        floorTotal.push_back(b.total);
    }
    std::printf("Error reply benchmark: a 400 of the e-mail template service with an `error` of %lld characters "
                "(%.1f MB), %d rounds, median (least to most)\n",
                static_cast<long long>(errorChars), reply.size() / 1e6, rounds);
    printFreezeLine(consoleFreeze, "floor", floorFreeze);
    printTimesLine("press to text drawn", consoleTotal, "floor", floorTotal);
    return 0;
}
