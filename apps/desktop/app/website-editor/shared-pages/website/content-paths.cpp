/*
 * Finds values in page content by a path of object keys and list indices, answering null or
 * nothing when the lookup fails. Both contentAt overloads share walk, and contentText and
 * contentFlag add a type check to its result. missingEntryTip turns the same kind of path into
 * words for a tooltip.
 */
#include "website-editor/shared-pages/website/content-paths.h"

#include <QStringList>

namespace {

template <typename J>
J* walk(J& content, const ContentPath& path) {
    J* at = &content;
    // A step must suit the value it meets: a text step on a list, or an integer on an object,
    // gives null just as a missing key does. An empty path gives the content itself.
    for (const Json& step : path) {
        if (step.is_string() && at->is_object()) {
            const auto found = at->find(step.template get<std::string>());
            if (found == at->end())
                return nullptr;
            at = &*found;
        } else if (step.is_number_integer() && at->is_array()) {
            const auto index = step.template get<qint64>();
            if (index < 0 || index >= qint64(at->size()))
                return nullptr;
            at = &(*at)[size_t(index)];
        } else {
            return nullptr;
        }
    }
    return at;
}

QString pathText(const ContentPath& path) {
    QStringList steps;
    // Indices are shown counting from one: ["media_links", 1, "new_tab"] reads "media_links 2
    // new_tab".
    for (const Json& step : path)
        steps.append(step.is_string() ? QString::fromStdString(step.get<std::string>())
                                      : QString::number(step.get<qint64>() + 1));
    return steps.join(QLatin1Char(' '));
}

} // namespace

ContentPath subPath(ContentPath path, Json step) {
    path.push_back(std::move(step));
    return path;
}

const Json* contentAt(const Json& content, const ContentPath& path) {
    return walk(content, path);
}

Json* contentAt(Json& content, const ContentPath& path) {
    return walk(content, path);
}

std::optional<QString> contentText(const Json& content, const ContentPath& path) {
    const Json* value = contentAt(content, path);
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get<std::string>());
}

std::optional<bool> contentFlag(const Json& content, const ContentPath& path) {
    const Json* value = contentAt(content, path);
    if (!value || !value->is_boolean())
        return std::nullopt;
    return value->get<bool>();
}

QString missingEntryTip(const QString& kind, const ContentPath& path) {
    return QStringLiteral("This page has no %1 entry \"%2\".").arg(kind, pathText(path));
}
