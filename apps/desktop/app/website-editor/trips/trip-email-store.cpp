/*
 * Carries a trip's scheduled e-mails and e-mail templates between the app and the API service. The
 * public coroutine methods hand a copy of the store, or of its token and settings, to the free
 * functions above them, which do the work. Loading and saving build the path, go through `request`
 * to `exchange`, and pass the reply to `validate`; saving a template applies `events` to both
 * sides of the same exchange. `templates` takes another way: it reads the catalogue through
 * EmailTemplatesStore and reshapes its entries. Outgoing data is checked before the request is
 * made, so a broken rule costs no exchange.
 */
#include "website-editor/trips/trip-email-store.h"

#include "emails/email-templates-store.h"
#include "foundation/contract.h"
#include "foundation/errors.h"
#include "foundation/off-thread.h"
#include "foundation/service-request.h"
#include "foundation/sha256.h"

#include <limits>
#include <unordered_set>

namespace {

// Sent in the body of a save and required word for word in the reply, so this and the next
// constant can only change together with the service.
const char* const emailsContract = "tarnwick-trip-emails-v1";
const char* const templatesContract = "tarnwick-trip-email-templates-v1";
const char* const schedulingCode = "emails_saved_scheduling_needs_attention";

// What `storeExchange` needs for each call here: the limits and the sentences for failures met
// before `exchange` sees a status. Its switch has no case for 401 or 403, because the session
// sentence comes from here.
StoreRecipe emailRecipe() {
    return {HttpLimits{.connectTimeout = std::chrono::seconds(20), .overallTimeout = std::chrono::seconds(45),
                       .replyCap = tripEmailReplyCap},
            {QStringLiteral("The email service address is not secure, so the session was not sent."),
             QStringLiteral("Email response too large.")},
            {},
            QStringLiteral("An active Ops session is required.")};
}

[[noreturn]] void fail(const char* sentence) {
    throw StateError(QString::fromUtf8(sentence));
}

// A text that is not empty, has no white space at either end and is at most `longest` UTF-16 units long.
bool isEmailText(const Json& value, qsizetype longest) {
    return isTrimmedText(value, 1, longest);
}

// `get_ref` throws for anything but a string, so `isEmailText` must have accepted the value first.
// That check looks at the ends and the length only; a break inside, as in "Hello\nthere", is found
// here.
bool holdsLineBreak(const Json& value) {
    const std::string& text = value.get_ref<const std::string&>();
    return text.find_first_of("\r\n") != std::string::npos;
}

// The 503 body names the saved-but-not-scheduled case; a body that is not an
// object of UTF-8 JSON names nothing.
bool isSchedulingPending(const QByteArray& body) {
    try {
        const Json reply = parseJson(body);
        return textEquals(member(reply, "error"), schedulingCode);
    } catch (const FormatError&) {
        // A 503 with an empty or HTML body must not surface as a parse error: false sends
        // `exchange` on to its general sentence with the status number.
        return false;
    }
}

// The parameters are taken by value because the coroutine suspends: its frame must own them after
// the caller's variables are gone.
QCoro::Task<Json> exchange(Settings settings, QString token, QString path, QByteArray method,
                           std::optional<Json> body) {
    ServiceRequest request{std::move(method), settings.apiBaseUrl, std::move(path), std::move(token),
                           std::move(body)};
    QCoro::Task<HttpReply> sent = storeExchange(std::move(request), emailRecipe());
    const HttpReply reply = co_await std::move(sent);
    switch (reply.status) {
    case 200: {
        // A reply may be as large as the cap: decoded on a worker thread.
        auto decode = [body = reply.body] { return parseJson(body); };
        // The lambda holds its own QByteArray, which shares the bytes by reference count, so the
        // worker can read them without a second copy of a large body.
        QCoro::Task<Json> decoding = offThread(std::move(decode));
        Json value = co_await std::move(decoding);
        // The mode is checked here for each 200 reply. `validate` and `saveEmailTemplate` rely on
        // that and merely count the field.
        if (!textEquals(member(value, "mode"), "sandbox"))
            fail("Invalid email response.");
        co_return value;
    }
    case 404:
        throw StateError(QStringLiteral("Save this trip’s Spots & payments configuration first."));
    case 409:
        fail("This email changed elsewhere. Your edits are retained; reopen the saved timeline before replacing it.");
    case 503:
        if (isSchedulingPending(reply.body))
            fail("Events were saved, but scheduling was not confirmed. Choose Save event again to retry scheduling.");
        break;
    default:
        break;
    }
    throw StateError(QStringLiteral("Email service failed (%1). Your edits are retained.").arg(reply.status));
}

QCoro::Task<Json> loadEmails(TripEmailStore store, QString tripId) {
    QCoro::Task<Json> sent = store.request(TripEmailStore::path(tripId));
    co_return TripEmailStore::validate(co_await std::move(sent), tripId);
}

// `expectedVersion` is the version the edits were based on; a 409 from the service becomes the
// "changed elsewhere" sentence in `exchange`. The list is checked before it is moved into the
// body, since `emails` holds nothing useful afterwards.
QCoro::Task<Json> saveEmails(TripEmailStore store, QString tripId, qint64 expectedVersion, Json emails) {
    TripEmailStore::events(emails);
    QString path = TripEmailStore::path(tripId);
    Json body = Json::object();
    body["contract_version"] = emailsContract;
    body["mode"] = "sandbox";
    body["expected_version"] = expectedVersion;
    body["emails"] = std::move(emails);
    QCoro::Task<Json> sent = store.request(std::move(path), "PUT", std::move(body));
    co_return TripEmailStore::validate(co_await std::move(sent), tripId);
}

// Wraps the template in a list of one so that the list rules serve for it too. The check must come
// before `emailTemplate["id"]`, because that operator would add a null id to an object without
// one. The id is copied out because the template is moved into the body before the reply can be
// compared with it.
QCoro::Task<Json> saveEmailTemplate(TripEmailStore store, Json emailTemplate) {
    TripEmailStore::events(Json::array({emailTemplate}), true);
    const Json id = emailTemplate["id"];
    Json body = Json::object();
    body["contract_version"] = templatesContract;
    body["mode"] = "sandbox";
    body["template"] = std::move(emailTemplate);
    QCoro::Task<Json> sent = store.request(QStringLiteral("/sandbox/trip-email-templates"), "POST", std::move(body));
    Json reply = co_await std::move(sent);
    // The three fields are the contract, the mode and the templates.
    if (reply.size() != 3 || !textEquals(member(reply, "contract_version"), templatesContract))
        fail("Invalid template response.");
    // On a reply without "templates" this operator inserts null, which `events` then refuses as
    // not being a list.
    Json& saved = reply["templates"];
    TripEmailStore::events(saved, true);
    // `events` accepts an empty list and up to 1000 templates, so the size must be tested before
    // `saved[0]` is read.
    if (saved.size() != 1 || saved[0]["id"] != id)
        fail("Template identity mismatch.");
    co_return std::move(saved[0]);
}

QCoro::Task<Json> catalogTemplates(QString token, Settings settings) {
    const EmailTemplatesStore catalog(std::move(token), std::move(settings));
    QCoro::Task<EmailCatalog> loading = catalog.load();
    const EmailCatalog loaded = co_await std::move(loading);
    Json list = Json::array();
    for (const Json& entry : member(loaded, "templates")) {
        // Only the boolean true leaves an entry out; one with any other value in this field is
        // kept.
        if (member(entry, "payment_confirmation") == true)
            continue;
        // Hashing gives an id of fixed length in plain hex digits whatever the catalogue id
        // contains. With a kind of 8 letters the whole is 6 + 8 + 1 + 64 = 79 characters, inside
        // the 120 an identity may have.
        const QByteArray id = textOf(member(entry, "id")).toUtf8();
        list.push_back({{"id", "email-" + textOf(member(entry, "kind")).toStdString() + "-" +
                                   sha256Hex(id).toStdString()},
                        {"name", member(entry, "name")},
                        {"subject", member(entry, "subject")},
                        {"body", member(entry, "body")}});
    }
    co_return list;
}

} // namespace

TripEmailStore::TripEmailStore(QString token, Settings settings)
    : m_token(std::move(token)), m_settings(std::move(settings)) {}

// Not a coroutine itself: the copy of `*this` goes into the task, so the task may outlive this
// store.
QCoro::Task<Json> TripEmailStore::load(QString tripId) const {
    return loadEmails(*this, std::move(tripId));
}

QCoro::Task<Json> TripEmailStore::save(QString tripId, qint64 expectedVersion, Json emails) const {
    return saveEmails(*this, std::move(tripId), expectedVersion, std::move(emails));
}

QCoro::Task<Json> TripEmailStore::saveTemplate(Json emailTemplate) const {
    return saveEmailTemplate(*this, std::move(emailTemplate));
}

QCoro::Task<Json> TripEmailStore::templates() const {
    return catalogTemplates(m_token, m_settings);
}

QCoro::Task<Json> TripEmailStore::request(QString path, QByteArray method, std::optional<Json> body) const {
    return exchange(m_settings, m_token, std::move(path), std::move(method), std::move(body));
}

QString TripEmailStore::path(const QString& tripId) {
    // The id enters the URL path: nothing but the identity form may.
    if (!isRecordIdentity(jsonText(tripId)))
        fail("Invalid trip.");
    return QStringLiteral("/sandbox/trips/") + tripId + QStringLiteral("/emails");
}

// An empty list passes; 101 e-mails or 1001 templates do not.
void TripEmailStore::events(const Json& list, bool templates) {
    if (!list.is_array() || list.size() > (templates ? 1000u : 100u))
        fail("Invalid email list.");
    std::unordered_set<std::string> ids;
    for (const Json& element : list) {
        const Json& id = member(element, "id");
        // Exactly four fields: id, subject and body, with name for a template or days_before_start
        // for an e-mail. As each of the four is checked, the count also shuts out unknown fields.
        // The insertion stands last because it needs an id known to be a string; it reports false
        // for an id already seen.
        if (!element.is_object() || element.size() != 4 || !isRecordIdentity(id) ||
            !ids.insert(id.get<std::string>()).second)
            fail("Invalid email identity.");
        const Json& subject = member(element, "subject");
        if (!isEmailText(subject, 200) || holdsLineBreak(subject))
            fail("Enter an email subject.");
        if (!isEmailText(member(element, "body"), 10000))
            fail("Enter an email message.");
        if (templates) {
            if (!isEmailText(member(element, "name"), 160))
                fail("Enter an email name.");
        } else if (!isWholeNumberIn(member(element, "days_before_start"), 0, 3650)) {
            fail("Enter days before trip start from 0 to 3650.");
        }
    }
}

Json TripEmailStore::validate(Json reply, const QString& tripId) {
    // The five fields are the contract, the mode, the trip id, the version and the e-mails. The
    // trip id must be the one asked for, so that another trip's list is not taken for this one's.
    // The version's upper bound keeps it within the qint64 in which a later save sends it back.
    if (reply.size() != 5 || !textEquals(member(reply, "contract_version"), emailsContract) ||
        !member(reply, "trip_id").is_string() || textOf(member(reply, "trip_id")) != tripId ||
        !isWholeNumberIn(member(reply, "version"), 0, std::numeric_limits<qint64>::max()))
        fail("Invalid trip email response.");
    events(member(reply, "emails"));
    return reply;
}
