#pragma once

#include "foundation/json.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <variant>

// What the payment review shows of a payment's history, and the two commands
// that move money from it (a refund, dispute evidence): how they are read from
// what staff type, made, and held between their review and a confirmed send.
// The review reply has passed its contract check.

// The date and time of a timestamp of the review in the computer's local
// time zone: "YYYY-MM-DD HH:MM:SS.mmm", then the microseconds in three digits
// when they are not zero. A timestamp without a zone is local time. An empty
// text for anything that is not a timestamp.
QString reviewDateTimeText(const Json& timestamp);
// The same form for a moment given in seconds since 1970-01-01 UTC (a
// dispute's evidence deadline).
QString reviewDateTimeText(qint64 secondsSinceEpoch);
// A reason as stored, each "_" shown as a blank ("requested by customer").
QString reasonText(const Json& reason);

// What can still be refunded of the reviewed payment: its amount less every
// refund that neither failed nor was canceled (pending ones count). 0 without
// a review.
qint64 availableRefund(const Json& review);

// The refund reasons in the order offered: the label shown and the value sent.
struct RefundReason {
    const char* label;
    const char* value;
};
inline constexpr RefundReason refundReasons[] = {{"Requested by customer", "requested_by_customer"},
                                                 {"Duplicate payment", "duplicate"},
                                                 {"Fraudulent payment", "fraudulent"}};

// The cents of a typed refund amount, read from its digits (one to six whole
// dollars, optionally a point and one or two cent digits, blanks around it
// allowed) with integer arithmetic, from 1 to `available`; otherwise the
// sentence to show: "Enter a USD amount with at most two decimal places." or
// "Enter an amount from $0.01 to " + the available amount + ".".
std::variant<qint64, QString> refundAmountCents(const QString& typed, qint64 available);

// The refund command: contract_version, request_id, amount and reason, in that order.
Json refundCommand(const QString& requestId, qint64 cents, const QString& reason);

// The evidence command for the typed text: contract_version, request_id, the
// trimmed evidence and submit, in that order; otherwise the sentence to show:
// "Enter evidence up to 10,000 characters." (nothing left after trimming, or
// more than 10,000 UTF-16 units) or "This evidence is too large to send.
// Shorten the text." (its JSON text, the bytes the client sends, is over
// 16,384 bytes).
std::variant<Json, QString> evidenceCommand(const QString& typed, const QString& requestId);

inline constexpr qsizetype evidenceMaximumLength = 10000;
inline constexpr qsizetype evidenceMaximumBytes = 16384;

// One money-moving command between its review and its confirmation:
// form → reviewed → sending → confirmed (a receipt held, final) or
// unconfirmed (sent at least once, not confirmed) → sending again → ...
//
// Once a send has been attempted, only that same command can be sent again:
// it can no longer be replaced or dropped, and every send hands out a copy of
// the kept command, whose encoded bytes are those of the first attempt (the
// kept one is never rebuilt). A failure changes nothing of the command.
class ReviewedCommand {
  public:
    enum class Stage { Form, Reviewed, Sending, Confirmed, Unconfirmed };

    Stage stage() const;
    bool isSending() const { return m_sending; }
    // A send of the command has been attempted.
    bool wasSent() const { return !m_firstBytes.isEmpty(); }
    const std::optional<Json>& command() const { return m_command; }
    const std::optional<Json>& receipt() const { return m_receipt; }
    // The sentence shown with the command: why no command could be made of
    // what staff typed, or why the last send failed. A command kept by review
    // and a send that starts clear it.
    const QString& error() const { return m_error; }

    // Keeps `command` as the reviewed one (a new request id each time);
    // refused (false) once a send has been attempted.
    bool review(Json command);
    // No command could be made of what staff typed: `problem` says why.
    void refuse(QString problem);
    // Drops the reviewed command, back to the form; refused once a send has been attempted.
    bool back();

    // A copy of the command to send, and the command counts as sent from now
    // on; none while a send runs, once a receipt is held or without a command.
    std::optional<Json> startSend();
    // The end of the send that startSend began: its receipt, or its failure.
    void confirm(Json receipt);
    void fail();

    // Sends the command through `send`: the command to send (a copy), the checked receipt.
    using Send = std::function<QCoro::Task<Json>(Json command)>;
    // One send of the command `held` (a member of `owner`): nothing unless
    // startSend hands out the command; then the error is cleared, `changed`
    // runs, `send` is called and awaited, and, when `owner` still exists, the
    // send is confirmed or failed (the failure's text form kept as the error)
    // and `changed` runs again. No exception leaves it.
    static QCoro::Task<> sendHeld(QPointer<QObject> owner, ReviewedCommand* held, Send send,
                                  std::function<void()> changed);

  private:
    std::optional<Json> m_command;
    std::optional<Json> m_receipt;
    QByteArray m_firstBytes;
    QString m_error;
    bool m_sending = false;
};
