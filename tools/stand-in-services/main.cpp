// Local stand-ins for the authentication and API services and the public
// website, so the console can run end to end without the real ones.
// Development and test equipment.
//
//   stand-in-services [--auth-port N] [--api-port N] [--site-port N] [--sample DIR] [--state DIR]
//                     [--publish-needs-credential]
//   stand-in-services --show-sample-accounts [--sample DIR]
//
// With --state, the saved website documents, the trip catalogue, the trips'
// intake forms, preparation notes and payment schedules with the intake
// templates, the trip finances and the e-mail templates are read from that
// folder when it holds them and written there after each change, so they
// outlive the run; without it (as in the tests) every run starts from the
// sample. Sessions are never kept: a new run asks for a new sign-in. The media
// library always starts from the sample; its uploads and folders last for the run.
// The form submissions and their attachments are the sample's, only read.
// The API service also answers the sandbox publish command and, at
// "/hosting/assets-upload", the uploads of a publication; the site server
// serves what was last published (for the run only).
//
// The three servers listen on 127.0.0.1 only (port 0 picks a free port). Once they
// listen, stdout gets "auth http://127.0.0.1:<port>", "api http://127.0.0.1:<port>",
// "site http://127.0.0.1:<port>" and "ready", then one line per request:
// "<service> <method> <path> <status>".
// SIGINT or SIGTERM stops them cleanly (exit code 0).

#include "api-routes.h"
#include "auth-routes.h"
#include "auth-state.h"
#include "email-templates-state.h"
#include "form-submissions-state.h"
#include "google-sender-state.h"
#include "media-library-state.h"
#include "ops-users-routes.h"
#include "publication-routes.h"
#include "publication-state.h"
#include "route-table.h"
#include "state-folder.h"
#include "trip-catalog-state.h"
#include "trip-email-state.h"
#include "trip-finance-state.h"
#include "trip-record-state.h"
#include "website-document-state.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalPipe[2] = {-1, -1};

void onStopSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

void printLine(const QString& line) {
    std::fprintf(stdout, "%s\n", qPrintable(line));
    std::fflush(stdout);
}

// Quits the event loop on SIGINT or SIGTERM (through a socket pair, as a handler may do little).
bool stopOnSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        return false;
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (sigaction(SIGINT, &action, nullptr) != 0 || sigaction(SIGTERM, &action, nullptr) != 0)
        return false;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [notifier] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(signalPipe[0], &byte, 1);
        notifier->setEnabled(false);
        printLine(QStringLiteral("stopping"));
        QCoreApplication::quit();
    });
    return true;
}

std::optional<quint16> portOption(const QCommandLineParser& parser, const QString& name) {
    bool ok = false;
    const uint port = parser.value(name).toUInt(&ok);
    if (!ok || port > 65535)
        return std::nullopt;
    return quint16(port);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("stand-in-services"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Local stand-ins for the Tarnwick Ops authentication and API services."));
    parser.addHelpOption();
    const QCommandLineOption authPort(
        QStringLiteral("auth-port"), QStringLiteral("Port of the authentication service (0: any free port)."),
        QStringLiteral("port"), QStringLiteral("47801"));
    const QCommandLineOption apiPort(QStringLiteral("api-port"),
                                     QStringLiteral("Port of the API service (0: any free port)."),
                                     QStringLiteral("port"), QStringLiteral("47802"));
    const QCommandLineOption sitePort(QStringLiteral("site-port"),
                                      QStringLiteral("Port of the public website (0: any free port)."),
                                      QStringLiteral("port"), QStringLiteral("47803"));
    const QCommandLineOption publishNeedsCredential(
        QStringLiteral("publish-needs-credential"),
        QStringLiteral("Refuse every sandbox publish command as a host without its deployment token."));
    const QCommandLineOption sample(QStringLiteral("sample"), QStringLiteral("Folder of the sample data."),
                                    QStringLiteral("folder"), QStringLiteral(TARNWICK_STAND_IN_SAMPLE_DIR));
    const QCommandLineOption showAccounts(
        QStringLiteral("show-sample-accounts"),
        QStringLiteral(
            "Print the e-mail and password (tab between) of each active sample Ops account, then exit."));
    const QCommandLineOption stateFolder(
        QStringLiteral("state"),
        QStringLiteral("Folder that keeps the saved website, trip catalogue, trip records, trip finances and "
                       "e-mail templates "
                       "between runs (made when missing; without it every run starts from the sample)."),
        QStringLiteral("folder"));
    parser.addOptions({authPort, apiPort, sitePort, sample, stateFolder, showAccounts, publishNeedsCredential});
    parser.process(app);

    const std::optional<quint16> authPortNumber = portOption(parser, QStringLiteral("auth-port"));
    const std::optional<quint16> apiPortNumber = portOption(parser, QStringLiteral("api-port"));
    const std::optional<quint16> sitePortNumber = portOption(parser, QStringLiteral("site-port"));
    if (!authPortNumber || !apiPortNumber || !sitePortNumber) {
        std::fprintf(stderr, "stand-in-services: a port is a number from 0 to 65535\n");
        return 2;
    }

    std::optional<AuthState> state;
    std::optional<TripCatalogState> trips;
    std::optional<TripFinanceState> finances;
    std::optional<TripRecordState> records;
    std::optional<TripEmailState> tripEmails;
    std::optional<WebsiteDocumentState> website;
    std::optional<MediaLibraryState> media;
    std::optional<FormSubmissionsState> submissions;
    std::optional<EmailTemplatesState> emails;
    StateFolder kept;
    try {
        const QString sampleDir = parser.value(sample);
        if (parser.isSet(stateFolder) && !parser.isSet(showAccounts))
            kept = StateFolder(parser.value(stateFolder));
        state = AuthState::load(sampleDir);
        trips = TripCatalogState::load(kept.sourceOf(sampleDir, TripCatalogState::fileName));
        records = TripRecordState::load(kept.sourceOf(sampleDir, TripRecordState::fileName));
        tripEmails = TripEmailState::load(kept.sourceOf(sampleDir, TripEmailState::fileName));
        finances = TripFinanceState::load(kept.sourceOf(sampleDir, TripFinanceState::fileName), QDate::currentDate());
        website = WebsiteDocumentState::load(kept.sourceOf(sampleDir, WebsiteDocumentState::fileName));
        media = MediaLibraryState::load(sampleDir);
        submissions = FormSubmissionsState::load(sampleDir);
        emails = EmailTemplatesState::load(kept.sourceOf(sampleDir, EmailTemplatesState::fileName));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "stand-in-services: %s\n", e.what());
        return 2;
    }

    if (parser.isSet(showAccounts)) {
        for (const AuthState::Account& account : state->accounts()) {
            if (account.status == QLatin1String("active"))
                printLine(account.email + QLatin1Char('\t') + account.password);
        }
        return 0;
    }

    if (!stopOnSignals()) {
        std::fprintf(stderr, "stand-in-services: cannot watch for stop signals\n");
        return 1;
    }

    RouteTable authRoutes(QStringLiteral("auth"), printLine);
    RouteTable apiRoutes(QStringLiteral("api"), printLine);
    RouteTable siteRoutes(QStringLiteral("site"), printLine);
    PublicationState publication;
    GoogleSenderState sender;
    addAuthRoutes(authRoutes, *state);
    addOpsUsersRoutes(authRoutes, *state);
    addApiRoutes(apiRoutes, *state, *trips, *website, kept, *media, publication,
                 parser.isSet(publishNeedsCredential), *finances, *submissions, *records, *emails, sender,
                 *tripEmails);
    addPublicSiteRoutes(siteRoutes, publication, *media);

    HttpServerCore authServer([&](const HttpServerRequest& request) { return authRoutes.dispatch(request); });
    HttpServerCore apiServer([&](const HttpServerRequest& request) { return apiRoutes.dispatch(request); });
    HttpServerCore siteServer([&](const HttpServerRequest& request) { return siteRoutes.dispatch(request); });
    const QList<std::tuple<const char*, HttpServerCore*, quint16>> services{
        {"auth", &authServer, *authPortNumber}, {"api", &apiServer, *apiPortNumber}, {"site", &siteServer, *sitePortNumber}};
    for (const auto& [name, server, port] : services) {
        if (!server->listen(QHostAddress::LocalHost, port)) {
            std::fprintf(stderr, "stand-in-services: the %s service cannot listen on 127.0.0.1:%u: %s\n",
                         name, unsigned(port), qPrintable(server->errorString()));
            return 3;
        }
        printLine(QStringLiteral("%1 http://127.0.0.1:%2").arg(QLatin1String(name)).arg(server->port()));
    }
    // The publication answers with the addresses the servers really have.
    publication.uploadUrl = QStringLiteral("http://127.0.0.1:%1/hosting/assets-upload").arg(apiServer.port());
    publication.siteOrigin = QStringLiteral("http://127.0.0.1:%1").arg(siteServer.port());
    // The authorization links point at the API service as the console reaches it.
    sender.apiOrigin = QStringLiteral("http://127.0.0.1:%1").arg(apiServer.port());
    printLine(QStringLiteral("ready"));
    const int code = QCoreApplication::exec();
    authServer.close();
    apiServer.close();
    siteServer.close();
    return code;
}
