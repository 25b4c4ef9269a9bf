/*
 * Maps the sending account's requests onto GoogleSenderState and turns its results into JSON or
 * HTML. The console's four routes need a session, and a refusal of the state becomes its status
 * with an error text. Connecting spans both sides: the console's POST returns a link with a fresh
 * state, a browser opens that link and picks an account, and the form's POST uses the state up.
 * The console sees the new connection when it next reads the status.
 */
#include "google-sender-routes.h"

#include "google-sender-state.h"
#include "route-table.h"
#include "session-check.h"

#include <QUrlQuery>

namespace {

HttpServerResponse refusalReply(const GoogleSenderState::Refusal& refusal) {
    return jsonReply(refusal.status, Json{{"error", refusal.error.toStdString()}});
}

// The request's JSON body, or null when it is not a JSON object.
Json bodyOf(const HttpServerRequest& request) {
    // A null body fails the envelope check in the state, so a missing or malformed body ends as
    // the same 400 as a wrong request.
    return jsonObjectBody(request).value_or(Json());
}

// A small page of the stand-in's Google authorization: `body` is HTML made
// only of fixed markup and escaped texts.
HttpServerResponse page(int status, const QString& title, const QString& body) {
    HttpServerResponse response;
    response.status = status;
    response.headers.append({QByteArray("content-type"), QByteArray("text/html; charset=utf-8")});
    // The authorization page contains the link's state, so the browser is told not to keep a copy.
    response.headers.append({QByteArray("cache-control"), QByteArray("no-store")});
    // Blocks scripts and outside resources. The inline style block needs its own exception, and
    // form-action must be named because default-src does not cover it; 'self' lets the account
    // form post back.
    response.headers.append(
        {QByteArray("content-security-policy"),
         QByteArray("default-src 'none'; style-src 'unsafe-inline'; form-action 'self'")});
    response.body =
        (QStringLiteral("<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>") +
         title.toHtmlEscaped() +
         QStringLiteral("</title><style>body{font-family:sans-serif;max-width:36em;margin:3em auto;"
                        "color:#1f2933}button{padding:.5em 1.2em}</style></head><body><h1>") +
         title.toHtmlEscaped() + QStringLiteral("</h1>") + body + QStringLiteral("</body></html>"))
            .toUtf8();
    return response;
}

// Answers an unknown or used state, and also a form that names an account not on offer.
HttpServerResponse unknownLink() {
    return page(
        400, QStringLiteral("Link not valid"),
        QStringLiteral("<p>This authorization link is not valid or was already used. Start again with "
                       "\"Connect Google\" in Tarnwick Ops.</p>"));
}

} // namespace

// The handlers hold references to `auth` and `sender`, which must therefore outlive the use of the
// routes.
void addGoogleSenderRoutes(RouteTable& routes, AuthState& auth, GoogleSenderState& sender) {
    const QString base = QStringLiteral("/email-sender");

    routes.add("GET", base, [&auth, &sender](const HttpServerRequest& request) {
        if (const auto refused = checkSession(request, auth).refusal)
            return *refused;
        return jsonReply(200, sender.status());
    });

    routes.add("POST", base + QStringLiteral("/connect"), [&auth, &sender](const HttpServerRequest& request) {
        if (const auto refused = checkSession(request, auth).refusal)
            return *refused;
        Json reply;
        // `reply` is filled only when there is no refusal, so the refusal has to be handled before
        // it is sent.
        if (const auto refusal = sender.connect(bodyOf(request), reply))
            return refusalReply(*refusal);
        return jsonReply(200, reply);
    });

    routes.add("POST", base + QStringLiteral("/select"), [&auth, &sender](const HttpServerRequest& request) {
        if (const auto refused = checkSession(request, auth).refusal)
            return *refused;
        if (const auto refusal = sender.select(bodyOf(request)))
            return refusalReply(*refusal);
        // Answers with the whole status, so the client sees the new selection without a second
        // request.
        return jsonReply(200, sender.status());
    });

    routes.add("POST", base + QStringLiteral("/test"), [&auth, &sender](const HttpServerRequest& request) {
        if (const auto refused = checkSession(request, auth).refusal)
            return *refused;
        Json reply;
        if (const auto refusal = sender.verify(bodyOf(request), reply))
            return refusalReply(*refusal);
        return jsonReply(200, reply);
    });

    // The browser's side: no session, the link's state is the proof.
    routes.add("GET", base + QStringLiteral("/authorize"), [&sender](const HttpServerRequest& request) {
        const QString state = request.query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
        // Opening the page only looks the state up and does not use it up, so the page can be
        // reloaded until the form is sent.
        if (!sender.isPendingAuthorization(state))
            return unknownLink();
        QString choices;
        // The first account is preselected, so a form with any choices always sends one.
        bool first = true;
        for (const QString& email : sender.offeredAccounts()) {
            choices += QStringLiteral("<p><label><input type=\"radio\" name=\"account\" value=\"") +
                       email.toHtmlEscaped() +
                       (first ? QStringLiteral("\" checked> ") : QStringLiteral("\"> ")) +
                       email.toHtmlEscaped() + QStringLiteral("</label></p>");
            first = false;
        }
        return page(200, QStringLiteral("Sign in with Google (stand-in)"),
                    QStringLiteral("<p>Tarnwick Ops asks to send e-mail as the account you choose.</p>"
                                   "<form method=\"post\" action=\"/email-sender/authorize\">"
                                   "<input type=\"hidden\" name=\"state\" value=\"") +
                        state.toHtmlEscaped() + QStringLiteral("\">") + choices +
                        QStringLiteral("<button type=\"submit\">Allow</button></form>"));
    });

    routes.add("POST", base + QStringLiteral("/authorize"), [&sender](const HttpServerRequest& request) {
        // QUrlQuery leaves "+" alone, while a form sends blanks that way, so they are replaced
        // before parsing. A real plus arrives as "%2B" and survives, because it is decoded only
        // when the value is read.
        const QUrlQuery form(QString::fromUtf8(request.body).replace(QLatin1Char('+'), QLatin1Char(' ')));
        const QString state = form.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded);
        const QString account = form.queryItemValue(QStringLiteral("account"), QUrl::FullyDecoded);
        // Success removes the state, so sending the same form again leads to the page for links
        // that are not valid.
        if (!sender.confirmAuthorization(state, account))
            return unknownLink();
        // By now `account` is one of the offered accounts; it is still escaped, as page() inserts
        // the body unchanged.
        return page(200, QStringLiteral("Account connected"),
                    QStringLiteral("<p>") + account.toHtmlEscaped() +
                        QStringLiteral(" can now send Tarnwick e-mail. Return to Tarnwick Ops: the sending "
                                       "account list reloads when you come back.</p>"));
    });
}
