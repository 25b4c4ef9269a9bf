#pragma once

#include "channel/binary-messenger.h"
#include "channel/standard-codec.h"

#include <QString>
#include <QVariant>
#include <exception>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>
#include <string>

// An error reply of a method channel: a code, a message and details.
// Its text form is the message followed by " (" code ")".
class ChannelError : public std::exception {
public:
    ChannelError(QString code, QString message, QVariant details = {});
    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }
    const QVariant& details() const { return m_details; }
    QString displayText() const;
    const char* what() const noexcept override;

private:
    QString m_code;
    QString m_message;
    QVariant m_details;
    std::string m_what;
};

// The answer to one method call; the first of success, error or notImplemented
// counts, and a result dropped unanswered answers not-implemented.
class MethodResult {
public:
    explicit MethodResult(BinaryReply reply);
    MethodResult(MethodResult&&) noexcept = default;
    MethodResult& operator=(MethodResult&&) noexcept = default;

    void success(const QVariant& result = {});
    void error(const QString& code, const QString& message, const QVariant& details = {});
    void notImplemented();

private:
    BinaryReply m_reply;
};

// A named channel of method calls over a messenger, with the standard codec.
class MethodChannel {
public:
    using Handler = std::function<void(const MethodCall& call, MethodResult result)>;

    MethodChannel(BinaryMessenger* messenger, QString name);

    const QString& name() const { return m_name; }

    // Calls `method` on the other side. Yields the result; an error reply throws
    // ChannelError, and so does a method the other side does not implement
    // (code "unimplemented").
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant arguments = {}) const;

    void setMethodCallHandler(Handler handler);

private:
    BinaryMessenger* m_messenger;
    QString m_name;
};
