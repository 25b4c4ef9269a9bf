#pragma once

#include <QString>
#include <exception>
#include <string>

// Failures carry one user-facing sentence. Each kind has its text form, the way
// a screen shows it: "Bad state: …", "Invalid argument(s): …", "FormatException: …",
// or the message alone for OpsAuthException.
class AppError : public std::exception {
public:
    explicit AppError(QString message);
    const QString& message() const { return m_message; }
    virtual QString displayText() const = 0;
    const char* what() const noexcept override;

private:
    QString m_message;
    std::string m_what;
};

class StateError : public AppError {
public:
    using AppError::AppError;
    QString displayText() const override;
};

class ArgumentError : public AppError {
public:
    using AppError::AppError;
    QString displayText() const override;
};

class FormatError : public AppError {
public:
    using AppError::AppError;
    QString displayText() const override;
};

// Raised by every sign-in failure and by remote clients on HTTP 401 and 403.
class OpsAuthException : public AppError {
public:
    using AppError::AppError;
    QString displayText() const override;
};

// A failure of the platform below the app: a lost connection, a time-out, a
// file that cannot be written, a child process that failed. Shown as its
// own description.
class PlatformError : public AppError {
public:
    using AppError::AppError;
    QString displayText() const override;
};

// The text form of any failure, as screens show it.
QString errorText(const std::exception& error);
QString errorText(std::exception_ptr error);
