/*
 * Talks to the template service and lets through only replies that keep the contract. load(),
 * save() and preview() each hand a method, a path, a body and a checking function to request(),
 * which sends the exchange, decodes and checks the reply on a worker thread, and turns the
 * remaining statuses into errors. The checks throw at the first broken rule, so a caller gets a
 * whole valid value or an exception. The store keeps no catalogue between calls.
 */
#include "emails/email-templates-store.h"

#include "foundation/contract.h"
#include "foundation/errors.h"
#include "foundation/off-thread.h"
#include "foundation/service-request.h"

#include <QSet>
#include <limits>

namespace {

const char* const contractVersion = "tarnwick-email-templates-v1";
const char* const liveMode = "live";
const QString templatesPath = QStringLiteral("/email-templates");

constexpr qint64 largestInteger = std::numeric_limits<qint64>::max();

StoreRecipe templateRecipe() {
    return {HttpLimits{.connectTimeout = std::chrono::seconds(20), .overallTimeout = std::chrono::seconds(45),
                       .replyCap = 16777216},
            {QStringLiteral("The email template service address is not secure, so the session was not sent."),
             QStringLiteral("Template response is too large.")},
            {},
            QStringLiteral("An active Ops session is required.")};
}

// The service's own sentence for a refused draft (a 400's `error`), a state
// error whose text form is made with it: it may be as long as the reply cap
// allows, so it is made where the reply is decoded, off the user-interface
// thread, and a screen that shows it copies nothing.
class Refusal : public StateError {
  public:
    // The base class is initialised before m_display, so its displayText() can already be asked
    // for here; later calls return the kept string.
    explicit Refusal(QString sentence) : StateError(std::move(sentence)), m_display(StateError::displayText()) {}
    QString displayText() const override { return m_display; }

  private:
    QString m_display;
};

// Being [[noreturn]], it can end a function that owes a value, as request() does.
[[noreturn]] void fail(const char* sentence) {
    throw StateError(QString::fromUtf8(sentence));
}

bool isEnvelope(const Json& value) {
    return hasEnvelope(value, contractVersion, liveMode);
}

// A JSON text of `min` to `max` UTF-16 code units (white space counts).
bool isTextOfLength(const Json& value, qsizetype min, qsizetype max) {
    if (!value.is_string())
        return false;
    const std::string& utf8 = value.get_ref<const std::string&>();
    // In ASCII each byte is one UTF-16 unit, so the byte count serves and no conversion is needed.
    // Other text is converted first: "é" is two bytes in UTF-8 but one unit.
    const qsizetype length = isAscii(utf8) ? qsizetype(utf8.size()) : utf16Length(toQString(utf8));
    return length >= min && length <= max;
}

// Checks one entry and records its key in `seen`, so one set must be passed for all the entries of
// a catalogue and a fresh one for the next. The exact-keys test comes first because the lookups
// after it rely on the keys being present.
bool isTemplate(const Json& entry, QSet<QString>& seen) {
    static const QRegularExpression idPattern = wholePattern(QStringLiteral("[A-Za-z0-9_-]{1,120}"));
    if (!hasExactKeys(entry, {"id", "kind", "name", "subject", "body", "format", "version", "days_before_due",
                              "payment_confirmation"}))
        return false;
    const Json& kind = entry["kind"];
    if (!matchesText(entry["id"], idPattern) || !isOneOf(kind, {"receipt", "trip", "reminder"}))
        return false;
    // An id has to be unique within its kind only: "trip:a" and "receipt:a" may stand together.
    // The id pattern allows no colon, so two different pairs cannot make the same key.
    const QString key = textOf(kind) + QLatin1Char(':') + textOf(entry["id"]);
    if (seen.contains(key))
        return false;
    seen.insert(key);
    if (!isTextOfLength(entry["name"], 1, 160) || !isTextOfLength(entry["subject"], 1, 200) ||
        !isTextOfLength(entry["body"], 1, 10000) || !isOneOf(entry["format"], {"html", "text"}) ||
        !isWholeNumberIn(entry["version"], 1, largestInteger) || !entry["payment_confirmation"].is_boolean())
        return false;
    const Json& daysBeforeDue = entry["days_before_due"];
    // A reminder needs a whole number of days from 0 to 3650; for the two other kinds the key must
    // still be there, but hold null.
    return textEquals(kind, "reminder") ? isWholeNumberIn(daysBeforeDue, 0, 3650) : daysBeforeDue.is_null();
}

bool isVariable(const Json& entry, QSet<QString>& seen) {
    static const QRegularExpression keyPattern = wholePattern(QStringLiteral("[a-z][a-z0-9_]*"));
    if (!hasExactKeys(entry, {"key", "label", "kind"}) || !matchesText(entry["key"], keyPattern))
        return false;
    const QString key = textOf(entry["key"]);
    if (seen.contains(key))
        return false;
    seen.insert(key);
    return entry["label"].is_string() && isOneOf(entry["kind"], {"value", "section", "item"});
}

} // namespace

const Json& validateEmailCatalog(const Json& value) {
    // The order matters: the `||` chain stops at the first failure, so the lookups by key run only
    // once the exact set of keys is known to be present.
    if (!hasExactKeys(value, {"contract_version", "mode", "selection_version", "templates", "variables"}) ||
        !isEnvelope(value) || !isWholeNumberIn(value["selection_version"], 0, largestInteger) ||
        !value["templates"].is_array() || value["templates"].size() > 3000 ||
        !value["variables"].is_array() || value["variables"].size() > 100)
        fail("Invalid email template list.");
    QSet<QString> templates;
    int paymentConfirmations = 0;
    for (const Json& entry : value["templates"]) {
        if (!isTemplate(entry, templates))
            fail("Invalid saved email template.");
        if (entry["payment_confirmation"] == true)
            ++paymentConfirmations;
    }
    // None at all is allowed; the count is taken over the templates of every kind together.
    if (paymentConfirmations > 1)
        fail("Invalid payment confirmation selection.");
    QSet<QString> variables;
    for (const Json& entry : value["variables"]) {
        if (!isVariable(entry, variables))
            fail("Invalid template variable list.");
    }
    return value;
}

// A preview may have an empty subject, unlike a saved template, but its html needs at least one
// character.
const Json& validateHtmlPreview(const Json& value) {
    if (!hasExactKeys(value, {"contract_version", "mode", "subject", "html"}) || !isEnvelope(value) ||
        !isTextOfLength(value["subject"], 0, 200) || !isTextOfLength(value["html"], 1, 1000000))
        fail("Invalid HTML preview.");
    return value;
}

EmailTemplatesStore::EmailTemplatesStore(QString token, Settings settings)
    : m_token(std::move(token)), m_settings(std::move(settings)) {}

QCoro::Task<EmailCatalog> EmailTemplatesStore::load() const {
    return request(m_token, m_settings, "GET", QString(), std::nullopt, &validateEmailCatalog);
}

QCoro::Task<EmailCatalog> EmailTemplatesStore::save(qint64 expectedVersion, qint64 selectionVersion,
                                                    EmailTemplate draft) const {
    // Both versions travel with the draft so that the service can detect a change made elsewhere,
    // which request() reports on a 409.
    Json body = Json::object();
    body["expected_version"] = expectedVersion;
    body["selection_version"] = selectionVersion;
    body["template"] = std::move(draft);
    return request(m_token, m_settings, "PUT", QString(), std::move(body), &validateEmailCatalog);
}

QCoro::Task<HtmlPreview> EmailTemplatesStore::preview(Json draft) const {
    Json body = Json::object();
    // Just these three keys are copied, so a draft's id, name or versions do not reach the preview
    // call.
    for (const char* key : {"subject", "body", "format"})
        body[key] = member(draft, key);
    return request(m_token, m_settings, "POST", QStringLiteral("/preview"), std::move(body),
                   &validateHtmlPreview);
}

// The function is static and takes its arguments by value, so the coroutine owns all it needs and
// the store may be destroyed while the exchange is still running. `check` is a plain function
// pointer and can be copied to the worker thread freely.
QCoro::Task<Json> EmailTemplatesStore::request(QString token, Settings settings, QByteArray method,
                                               QString path, std::optional<Json> body, Check check) {
    ServiceRequest request{std::move(method), settings.apiBaseUrl, templatesPath + path, std::move(token)};
    if (body)
        request.body = envelopedBody(contractVersion, liveMode, std::move(*body));
    QCoro::Task<HttpReply> exchange = storeExchange(std::move(request), templateRecipe());
    const HttpReply reply = co_await std::move(exchange);
    // Every reply but a rejected session's must be JSON, whatever its status. A
    // catalogue may be as large as 16 MiB, and so may a 400's `error`: the reply
    // is decoded (a 200 checked, a 400's refusal made) on a worker thread, so
    // the screen never waits on it.
    auto decode = [body = reply.body, check, status = reply.status] {
        Json decoded = parseJson(body);
        // The result of `check` is not used: a broken rule leaves as an exception, which reaches
        // the caller through the co_await on `decoding`.
        if (status == 200)
            check(decoded);
        else if (status == 400 && member(decoded, "error").is_string())
            throw Refusal(textOf(decoded["error"]));
        return decoded;
    };
    QCoro::Task<Json> decoding = offThread(std::move(decode));
    Json decoded = co_await std::move(decoding);
    // A 400 with a text `error` has already thrown while decoding. A 400 without one gets the
    // general sentence at the end, as does any other status that arrives here and is neither 200
    // nor 409.
    switch (reply.status) {
    case 200:
        co_return std::move(decoded);
    case 409:
        fail("This template or payment-email selection changed elsewhere. Your draft is retained. Return to "
             "All "
             "templates and refresh before replacing it.");
    default:
        break;
    }
    fail("Email templates could not be loaded or saved. Your draft is retained.");
}
