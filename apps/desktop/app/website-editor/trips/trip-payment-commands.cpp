/*
 * Words a payment's dates and reasons for display, makes refund and evidence commands from typed
 * input, and holds one command through its sending. refundAmountCents and evidenceCommand answer
 * with a value or the sentence to show, so bad input is not an exception. ReviewedCommand works
 * out its stage from the sending flag, the receipt, the first sent bytes and the command. sendHeld
 * drives it through startSend and then confirm or fail.
 */
#include "website-editor/trips/trip-payment-commands.h"

#include "foundation/contract.h"
#include "foundation/errors.h"
#include "foundation/money.h"
#include "website-editor/trips/trip-finance-display.h"

#include <QRegularExpression>

QString reviewDateTimeText(const Json& timestamp) {
    if (!timestamp.is_string())
        return {};
    const std::optional<IsoInstant> instant = parseLenientIsoInstant(textOf(timestamp));
    if (!instant)
        return {};
    return localDateTimeText(*instant);
}

QString reviewDateTimeText(qint64 secondsSinceEpoch) {
    // Seconds become milliseconds here. A deadline that passed the review contract is at most
    // 8,640,000,000,000 seconds, so the product fits a qint64.
    return localDateTimeText(IsoInstant{secondsSinceEpoch * 1000, 0});
}

QString reasonText(const Json& reason) {
    return textOf(reason).replace(QLatin1Char('_'), QLatin1Char(' '));
}

// With a payment of 10000, refunds of 2500 succeeded, 1000 pending and 3000 failed leave 6500. A
// result of zero or less makes refundAmountCents refuse every amount.
qint64 availableRefund(const Json& review) {
    if (!review.is_object())
        return 0;
    qint64 available = centsOf(member(member(review, "payment"), "amount"));
    const Json& refunds = member(review, "refunds");
    if (refunds.is_array()) {
        for (const Json& refund : refunds) {
            const Json& status = member(refund, "status");
            if (!textEquals(status, "failed") && !textEquals(status, "canceled"))
                available -= centsOf(member(refund, "amount"));
        }
    }
    return available;
}

std::variant<qint64, QString> refundAmountCents(const QString& typed, qint64 available) {
    static const QRegularExpression amount = wholePattern(QStringLiteral("([0-9]{1,6})(\\.([0-9]{1,2}))?"));
    const QRegularExpressionMatch match = amount.match(trimText(typed));
    if (!match.hasMatch())
        return QStringLiteral("Enter a USD amount with at most two decimal places.");
    // At most six and two ASCII digits: the arithmetic is exact in integers.
    qint64 cents = 0;
    for (const QChar digit : match.capturedView(1))
        cents = cents * 10 + (digit.unicode() - '0');
    cents *= 100;
    // Group 3 holds the cent digits without the point. Padding on the right makes "12.5" 1250
    // cents, not 1205, and a missing fraction becomes "00", so both indexes below exist.
    const QString fraction = match.captured(3).leftJustified(2, QLatin1Char('0'));
    cents += (fraction[0].unicode() - '0') * 10 + (fraction[1].unicode() - '0');
    // "0" and "0.00" match the pattern and are refused here.
    if (cents < 1 || cents > available)
        return QStringLiteral("Enter an amount from $0.01 to ") + moneyText(available) + QLatin1Char('.');
    return cents;
}

Json refundCommand(const QString& requestId, qint64 cents, const QString& reason) {
    Json command = Json::object();
    command["contract_version"] = "tarnwick-payments-v1";
    command["request_id"] = requestId.toStdString();
    command["amount"] = cents;
    command["reason"] = reason.toStdString();
    return command;
}

std::variant<Json, QString> evidenceCommand(const QString& typed, const QString& requestId) {
    const QString evidence = trimText(typed);
    if (evidence.isEmpty() || utf16Length(evidence) > evidenceMaximumLength)
        return QStringLiteral("Enter evidence up to 10,000 characters.");
    Json command = Json::object();
    command["contract_version"] = "tarnwick-payments-v1";
    command["request_id"] = requestId.toStdString();
    command["evidence"] = evidence.toStdString();
    command["submit"] = true;
    // The length limit above does not bound the bytes: 10,000 characters of three UTF-8 bytes each
    // take at least 30,000. The whole command is measured, with its keys and request id.
    if (encodeJson(command).size() > evidenceMaximumBytes)
        return QStringLiteral("This evidence is too large to send. Shorten the text.");
    return command;
}

// ---------------------------------------------------------------- ReviewedCommand

ReviewedCommand::Stage ReviewedCommand::stage() const {
    // The order of these tests matters: wasSent() is also true while a send runs and after a
    // receipt, so it must come after both.
    if (m_sending)
        return Stage::Sending;
    if (m_receipt)
        return Stage::Confirmed;
    if (wasSent())
        return Stage::Unconfirmed;
    return m_command ? Stage::Reviewed : Stage::Form;
}

bool ReviewedCommand::review(Json command) {
    if (wasSent() || m_sending || m_receipt)
        return false;
    m_command = std::move(command);
    m_error.clear();
    return true;
}

// Sets the text alone; a command already kept and the stage stay as they are.
void ReviewedCommand::refuse(QString problem) {
    m_error = std::move(problem);
}

bool ReviewedCommand::back() {
    if (wasSent() || m_sending || m_receipt || !m_command)
        return false;
    m_command.reset();
    return true;
}

std::optional<Json> ReviewedCommand::startSend() {
    if (m_sending || m_receipt || !m_command)
        return std::nullopt;
    const QByteArray bytes = encodeJson(*m_command);
    // The first attempt fixes the bytes, which from here on also make wasSent() true. A retry
    // therefore carries the same request_id.
    if (m_firstBytes.isEmpty())
        m_firstBytes = bytes;
    else if (bytes != m_firstBytes)
        return std::nullopt; // never: the kept command is not changed after its first send
    m_sending = true;
    return Json(*m_command);
}

void ReviewedCommand::confirm(Json receipt) {
    if (!m_sending)
        return;
    m_sending = false;
    m_receipt = std::move(receipt);
}

void ReviewedCommand::fail() {
    // m_command and m_firstBytes stay, so the stage becomes Unconfirmed and startSend can hand the
    // command out again.
    m_sending = false;
}

QCoro::Task<> ReviewedCommand::sendHeld(QPointer<QObject> owner, ReviewedCommand* held, Send send,
                                        std::function<void()> changed) {
    if (!owner)
        co_return;
    // A second call during a send ends here, before the error is cleared or `changed` runs.
    std::optional<Json> command = held->startSend();
    if (!command)
        co_return;
    held->m_error.clear();
    if (changed)
        changed();
    try {
        // Thrown inside the try, so a missing `send` ends like a failed one: the command is kept,
        // counts as sent and shows this sentence.
        if (!send)
            throw StateError(QStringLiteral("An Ops connection is required."));
        QCoro::Task<Json> sending = send(std::move(*command));
        Json receipt = co_await std::move(sending);
        // The owner may have been destroyed during the await, and `held` with it, so this test
        // must come before any use of `held`.
        if (!owner)
            co_return;
        held->confirm(std::move(receipt));
    } catch (...) {
        if (!owner)
            co_return;
        held->fail();
        held->m_error = errorText(std::current_exception());
    }
    if (changed)
        changed();
}
