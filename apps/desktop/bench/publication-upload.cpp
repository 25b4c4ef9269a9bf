// How fast a sandbox publication uploads a site, beside curl sending the same requests.
//
//   publication-upload [files, default 2000] [rounds, default 10]
//
// Writes a prepared site of small files (2 to 6 KiB of random bytes each) into
// a temporary folder and publishes it with publishSandboxWebsite to the fake
// HTTP service of the tests on loopback, standing in for the publish command
// and the upload endpoint: the session asks for every content, in groups of
// 250. Beside it, the same request bodies (session, every upload, commit) are
// sent by one curl process to the same server, one connection each as ours.
// The two run in turns, at least ten rounds each, and more (up to 60, or the
// number given) until the verdict is stable: the 95% confidence interval of
// the median of the rounds' ratios (ours / curl) lies wholly on one side of
// the target, at most 1.5, so that a figure sitting on the target cannot flip
// the verdict from one run to the next; "undecided" when it still holds the
// target after the last round. It prints each round, both times as the median
// of their rounds with their spread, our split (listing and hashing, uploading
// with the bodies' building, the publish commands) as medians, and the ratio.

#include "bench-figures.h"
#include "foundation/json.h"
#include "support/fake-http-service.h"
#include "website-editor/shared-pages/publishing/website-publishing.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

const QString publishPath = QStringLiteral("/sandbox/ops/website/publish");
const QString uploadPath = QStringLiteral("/hosting/assets-upload");
constexpr int groupSize = 250;

void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QByteArray randomBytes(qint64 size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// The fake service answering a session by asking for every content of its manifest.
void routeService(FakeHttpService& service, const Settings& settings) {
    const std::string uploadUrl = settings.uploadEndpoint.toString(QUrl::FullyEncoded).toStdString();
    const std::string origin = settings.publicSiteOrigin.toString(QUrl::FullyEncoded).toStdString();
    service.route("POST", publishPath, [uploadUrl, origin](const RecordedRequest& request) {
        const Json body = parseJson(request.body);
        Json reply{{"contract_version", "tarnwick-sandbox-publish-v1"},
                   {"mode", "sandbox"},
                   {"revision_id", body.at("revision_id")}};
        if (body.at("operation") == "session") {
            Json buckets = Json::array();
            Json group = Json::array();
            for (const auto& [path, entry] : body.at("manifest").items()) {
                group.push_back(entry.at("hash"));
                if (group.size() == groupSize) {
                    buckets.push_back(std::move(group));
                    group = Json::array();
                }
            }
            if (!group.empty())
                buckets.push_back(std::move(group));
            reply["upload_url"] = uploadUrl;
            reply["upload_token"] = "upload-token";
            reply["buckets"] = std::move(buckets);
        } else {
            reply["url"] = origin;
            reply["deployment_id"] = "bench";
        }
        return FakeResponse::json(200, QByteArray::fromStdString(reply.dump()));
    });
    service.route("POST", uploadPath, FakeResponse::json(200, R"({"success":true,"result":{}})"));
}

double seconds(qint64 nanoseconds) {
    return double(nanoseconds) / 1e9;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 2000;
    const int rounds = std::max(10, argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 10);
    // Rounds go on past `rounds` until the verdict is stable, up to this many.
    const int mostRounds = std::max(rounds, 60);
    constexpr double target = 1.5;
    if (count <= 0) {
        std::fprintf(stderr, "usage: publication-upload [files] [rounds]\n");
        return 2;
    }
    if (QProcess::execute(QStringLiteral("curl"), {QStringLiteral("--version")}) != 0) {
        std::fprintf(stderr, "publication-upload: curl is needed (scripts/setup installs it)\n");
        return 2;
    }

    QTemporaryDir site;
    writeFile(site.filePath(QStringLiteral("website-revision.json")), R"({"state":"prepared","revision_id":"bench"})");
    writeFile(site.filePath(QStringLiteral("_tarnwick/sandbox-host.json")), "{}");
    qint64 bytes = 0;
    for (int i = 0; i < count; ++i) {
        const QByteArray content = randomBytes(2048 + QRandomGenerator::global()->bounded(4096));
        bytes += content.size();
        writeFile(site.filePath(QStringLiteral("pages/%1/page-%2.html").arg(i / 100).arg(i)), content);
    }

    FakeHttpService service;
    Settings settings;
    settings.apiBaseUrl = service.url();
    settings.uploadEndpoint = QUrl(service.url().toString() + uploadPath);
    settings.publicSiteOrigin = QUrl(QStringLiteral("https://site.tarnwick.test"));
    routeService(service, settings);

    // Ours, split by the steps it reports.
    struct Ours {
        double total = 0;
        double hashing = 0;
        double uploading = 0;
    };
    const auto publish = [&]() -> Ours {
        QElapsedTimer clock;
        qint64 hashed = -1;
        qint64 firstUpload = -1;
        qint64 uploaded = -1;
        const ProgressSink progress = [&](const ProgressStep& step) {
            if (step.text.startsWith(QLatin1String("Announcing")))
                hashed = clock.nsecsElapsed();
            else if (step.text.startsWith(QLatin1String("Uploading")) && firstUpload < 0)
                firstUpload = clock.nsecsElapsed();
            else if (step.text.startsWith(QLatin1String("Publishing the website")))
                uploaded = clock.nsecsElapsed();
        };
        clock.start();
        QCoro::waitFor(publishSandboxWebsite(site.path(), QStringLiteral("ops-token"), settings, progress));
        return {seconds(clock.nsecsElapsed()), seconds(hashed), seconds(uploaded - firstUpload)};
    };

    // A first publication gives the requests that curl sends.
    publish();
    const QList<RecordedRequest> sent = service.requests();
    service.clearRequests();

    // curl: the same requests, in order, one process.
    QTemporaryDir bodies;
    QStringList arguments{QStringLiteral("--silent"), QStringLiteral("--show-error"), QStringLiteral("--fail")};
    for (int i = 0; i < sent.size(); ++i) {
        const RecordedRequest& request = sent[i];
        const QString file = bodies.filePath(QString::number(i));
        writeFile(file, request.body);
        if (i > 0)
            arguments << QStringLiteral("--next");
        arguments << QStringLiteral("--output") << QStringLiteral("/dev/null") << QStringLiteral("-H")
                  << QStringLiteral("content-type: ") + QString::fromLatin1(request.header("content-type"))
                  << QStringLiteral("-H")
                  << QStringLiteral("authorization: ") + QString::fromLatin1(request.header("authorization"))
                  << QStringLiteral("--data-binary") << QLatin1Char('@') + file
                  << service.url().toString() + request.path;
    }
    const auto sendWithCurl = [&]() -> std::optional<double> {
        QProcess curl;
        curl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        curl.start(QStringLiteral("curl"), arguments);
        // The fake service answers on this thread: keep its event loop running while curl sends.
        while (curl.state() != QProcess::NotRunning)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double took = seconds(clock.nsecsElapsed());
        service.clearRequests();
        if (curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0)
            return std::nullopt;
        return took;
    };

    std::printf("files: %d (%.1f MB), requests: %lld (%lld uploads), at least %d rounds each, in turns\n", count,
                double(bytes) / 1e6, qlonglong(sent.size()), qlonglong(sent.size() - 2), rounds);
    std::vector<double> oursTotal, oursHashing, oursUploading, oursCommands, curlTotal;
    std::vector<double> ratios;
    for (int round = 0; round < rounds || (round < mostRounds && !isDecided(medianInterval(ratios), target));
         ++round) {
        std::optional<double> theirs;
        Ours ours;
        inTurns(
            round,
            [&] {
                ours = publish();
                service.clearRequests();
            },
            [&] { theirs = sendWithCurl(); });
        if (!theirs) {
            std::fprintf(stderr, "publication-upload: curl failed\n");
            return 1;
        }
        std::printf("  round %2d: ours %.3f s, curl %.3f s\n", round + 1, ours.total, *theirs);
        std::fflush(stdout);
        oursTotal.push_back(ours.total);
        oursHashing.push_back(ours.hashing);
        oursUploading.push_back(ours.uploading);
        oursCommands.push_back(ours.total - ours.uploading - ours.hashing);
        curlTotal.push_back(*theirs);
        ratios.push_back(ours.total / *theirs);
    }
    std::printf("median (least to most):\n");
    std::printf("  publishSandboxWebsite ");
    printFigure(figureOf(oursTotal), "s");
    std::printf(", curl ");
    printFigure(figureOf(curlTotal), "s");
    std::printf("\n");
    printPairedVerdict("publishSandboxWebsite / curl, per round", ratios, target);
    std::printf("  our split, medians: listing and hashing %.3f s, uploading with building %.3f s, "
                "publish commands %.3f s\n",
                figureOf(oursHashing).median, figureOf(oursUploading).median, figureOf(oursCommands).median);
    return 0;
}
