#pragma once

#include "foundation/json.h"
#include "website-editor/shared-pages/web/rich-text-editor.h"

#include <QList>
#include <chrono>
#include <optional>
#include <qcoro/qcorotimer.h>

// Answers for the rich-text editor of the page editors, without a web view:
// every opening is recorded and gets `answer` (nothing is a cancel), after
// `delay` when one is set. Installed while it lives.
struct FakeRichEditor {
    std::optional<Json> answer;
    std::chrono::milliseconds delay{0};
    QList<Json> opened;

    FakeRichEditor() {
        setRichContentEditor([this](QWidget*, Json document) -> QCoro::Task<std::optional<Json>> {
            opened.append(document);
            const std::optional<Json> result = answer;
            if (delay.count() > 0)
                co_await QCoro::sleepFor(delay);
            co_return result;
        });
    }
    ~FakeRichEditor() { setRichContentEditor({}); }
    FakeRichEditor(const FakeRichEditor&) = delete;
    FakeRichEditor& operator=(const FakeRichEditor&) = delete;
};

// A rich-text document of one paragraph holding `text`.
inline Json richParagraph(const char* text) {
    return Json{{"format", "tiptap-v1"},
                {"document",
                 {{"type", "doc"},
                  {"content", Json::array({{{"type", "paragraph"},
                                            {"content", Json::array({{{"type", "text"}, {"text", text}}})}}})}}}};
}
