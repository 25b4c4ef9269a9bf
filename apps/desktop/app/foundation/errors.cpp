#include "foundation/errors.h"

#include "channel/method-channel.h"
#include "foundation/plain-text.h"

#include <limits>

namespace {

// How many characters of its message an error's what() carries: it is made
// with every error, and copied with it, so a service's megabyte stays in the message alone.
constexpr qsizetype whatChars = 1000;

} // namespace

AppError::AppError(QString message)
    : m_message(std::move(message)),
      m_what(boundedText(m_message, whatChars, std::numeric_limits<int>::max()).toStdString()) {}

const char* AppError::what() const noexcept { return m_what.c_str(); }

QString StateError::displayText() const { return QStringLiteral("Bad state: ") + message(); }
QString ArgumentError::displayText() const { return QStringLiteral("Invalid argument(s): ") + message(); }
QString FormatError::displayText() const { return QStringLiteral("FormatException: ") + message(); }
QString OpsAuthException::displayText() const { return message(); }
QString PlatformError::displayText() const { return message(); }

QString errorText(const std::exception& error) {
    if (const auto* app = dynamic_cast<const AppError*>(&error))
        return app->displayText();
    if (const auto* channel = dynamic_cast<const ChannelError*>(&error))
        return channel->displayText();
    return QString::fromUtf8(error.what());
}

QString errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorText(e);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}
