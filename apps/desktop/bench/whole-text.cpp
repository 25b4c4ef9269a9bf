// How fast a whole text opens: a click on a cut label (showWholeText, the
// dialog every label shown through showBoundedText opens) and F2 on a long
// answer of Forms → Submissions (the cell's whole text), for texts of 1 MB and
// 16 MB, with blanks (words) and without (one run of letters), each one paragraph.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/bin/whole-text [rounds, default 10]
//
// Each open is timed from the click (or the key) until the view shows the
// text and has painted it, with the longest time the user-interface thread was
// held meanwhile (a 1 ms timer's longest gap), and the close after it likewise.
// The floor is the least any viewer must do for it: a dialog of the same size
// opened with a bare QPlainTextEdit given one screen of the text (its first
// 8,000 characters), wrapping anywhere, timed to its paint the same way. The
// sides take turns, which goes first alternating. Printed: the medians with
// their spread and the verdicts (open within 1 s, no hold over 100 ms).

#include "bench-figures.h"
#include "bench-screens.h"
#include "freeze-watch.h"
#include "website-editor/form-answers/form-answers.h"
#include "website-editor/shared-pages/controls/bounded-label.h"
#include "website-editor/shared-pages/controls/whole-text-view.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>

namespace {

const QSize windowSize(1280, 860);

// `size` characters: words of 2 to 9 letters and a blank, or one run of letters.
QString madeText(qsizetype size, bool blanks) {
    QString text;
    text.reserve(size);
    std::mt19937 random(7);
    while (text.size() < size) {
        const int letters = blanks ? 2 + int(random() % 8) : 26;
        for (int i = 0; i < letters && text.size() < size; ++i)
            text.append(QChar(u'a' + char16_t(random() % 26)));
        if (blanks && text.size() < size)
            text.append(QLatin1Char(' '));
    }
    return text;
}

struct Timed {
    double open = 0;       // ms to the text painted
    double openHeld = 0;   // the longest hold meanwhile
    double closeHeld = 0;  // the longest hold while it closed
};

// Times `open` until `shown` holds and `painted` has painted since, then `close` until the loop is idle.
Timed timed(const std::function<void()>& open, const std::function<QWidget*()>& shown,
            const std::function<void()>& close) {
    settle();
    Timed result;
    {
        FreezeWatch watch;
        QElapsedTimer clock;
        clock.start();
        open();
        QWidget* view = nullptr;
        runUntil([&] { return (view = shown()) != nullptr; });
        Paints paints(view);
        view->update();
        runUntil([&] { return paints.count > 0; });
        result.open = clock.nsecsElapsed() / 1e6;
        result.openHeld = watch.longest();
    }
    {
        FreezeWatch watch;
        close();
        settle();
        QTest::qWait(50);
        result.closeHeld = watch.longest();
    }
    return result;
}

QDialog* openDialog(const QString& name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name && widget->isVisible())
            return qobject_cast<QDialog*>(widget);
    }
    return nullptr;
}

// The console's dialog: showWholeText from a window, as a cut label opens it.
Timed consoleDialog(QWidget& window, const QString& text) {
    return timed([&] { showWholeText(&window, text); },
                 [&]() -> QWidget* {
                     QDialog* dialog = openDialog(QStringLiteral("WholeTextDialog"));
                     auto* view = dialog ? dialog->findChild<WholeTextView*>(QStringLiteral("WholeText")) : nullptr;
                     return view && view->isReady() && view->isVisible() ? view->viewport() : nullptr;
                 },
                 [&] {
                     QDialog* dialog = openDialog(QStringLiteral("WholeTextDialog"));
                     dialog->reject();
                     dialog->deleteLater();
                 });
}

// The console's cell: F2 on the answer of a waitlist table holding it.
Timed consoleCell(FormAnswers& answers, const QModelIndex& cell) {
    QTableView* table = answers.table();
    return timed(
        [&] {
            table->setCurrentIndex(cell);
            QTest::keyClick(table, Qt::Key_F2);
        },
        [&]() -> QWidget* {
            auto* view = table->findChild<WholeTextView*>(QStringLiteral("AnswerCellText"));
            return view && view->isReady() && view->isVisible() ? view->viewport() : nullptr;
        },
        [&] {
            auto* view = table->findChild<WholeTextView*>(QStringLiteral("AnswerCellText"));
            QTest::keyClick(view, Qt::Key_Escape);
        });
}

// The floor: a dialog of the same size with a bare QPlainTextEdit given one screen of the text.
Timed floorDialog(QWidget& window, const QString& text) {
    QDialog* dialog = nullptr;
    return timed(
        [&] {
            dialog = new QDialog(&window);
            dialog->setObjectName(QStringLiteral("FloorDialog"));
            auto* layout = new QVBoxLayout(dialog);
            auto* field = new QPlainTextEdit(dialog);
            field->setReadOnly(true);
            field->setWordWrapMode(QTextOption::WrapAnywhere);
            field->setMinimumHeight(320);
            field->setPlainText(text.left(8000));
            layout->addWidget(field);
            dialog->resize(640, 480);
            dialog->open();
        },
        [&]() -> QWidget* {
            auto* field = dialog->findChild<QPlainTextEdit*>();
            return field->isVisible() ? field->viewport() : nullptr;
        },
        [&] {
            dialog->reject();
            dialog->deleteLater();
        });
}

struct Figures {
    std::vector<double> open, openHeld, closeHeld;
    void add(const Timed& t) {
        open.push_back(t.open);
        openHeld.push_back(t.openHeld);
        closeHeld.push_back(t.closeHeld);
    }
};

void report(const char* what, const Figures& console, const Figures& floor) {
    const Figure open = figureOf(console.open);
    const Figure held = figureOf(console.openHeld);
    const double mostHeld = *std::max_element(console.openHeld.begin(), console.openHeld.end());
    std::printf("  %s\n    opened and painted ", what);
    printFigure(open, "ms");
    std::printf(" against ");
    printFigure(figureOf(floor.open), "ms");
    std::printf(": %.2f× the floor (target: under 1,000 ms) %s\n", open.median / figureOf(floor.open).median,
                open.median < 1000 ? "ok" : "MISSED");
    std::printf("    longest hold while opening ");
    printFigure(held, "ms");
    std::printf(", floor ");
    printFigure(figureOf(floor.openHeld), "ms");
    std::printf(" (target: none over 100 ms; slowest %.1f ms) %s\n", mostHeld, mostHeld <= 100 ? "ok" : "MISSED");
    std::printf("    longest hold while closing ");
    printFigure(figureOf(console.closeHeld), "ms");
    std::printf(", floor ");
    printFigure(figureOf(floor.closeHeld), "ms");
    std::printf("\n");
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int rounds = std::max(1, argc > 1 ? std::atoi(argv[1]) : 10);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    useConsoleLook(app);

    QWidget window;
    window.resize(windowSize);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::fprintf(stderr, "whole-text: no window shown (run it on an X display, e.g. under xvfb-run)\n");
        return 1;
    }
    std::printf("Whole texts, %d rounds each side, in turns\n", rounds);
    struct Kind {
        const char* name;
        qsizetype size;
        bool blanks;
    };
    for (const Kind kind : {Kind{"1 MB with blanks", 1000000, true}, Kind{"1 MB without blanks", 1000000, false},
                            Kind{"16 MB with blanks", 16000000, true}, Kind{"16 MB without blanks", 16000000, false}}) {
        const QString text = madeText(kind.size, kind.blanks);
        const Json reply = {{"contract_version", "website-forms-v1"},
                            {"submissions", Json::array({{{"id", "s-1"},
                                                          {"form_title", "Waitlist"},
                                                          {"submitted_at", "2026-03-01T12:30:00Z"},
                                                          {"answers", Json::array({{{"id", "why"},
                                                                                    {"label", "Why"},
                                                                                    {"type", "textarea"},
                                                                                    {"value", text.toStdString()}}})},
                                                          {"files", Json::array()},
                                                          {"consents", Json::array()}}})},
                            {"next_before", nullptr}};
        FormAnswers answers({.title = QStringLiteral("Waitlist"), .waitlist = true},
                            [reply](std::optional<QString>) -> QCoro::Task<Json> { co_return reply; },
                            [](QString, Json) -> QCoro::Task<> { co_return; }, &window);
        answers.resize(windowSize);
        answers.show();
        runUntil([&] { return !answers.state().loading() && answers.model().rowCount() == 1; });
        const QModelIndex cell = answers.model().index(0, answers.sheet().headings().indexOf(QStringLiteral("Why")));

        Figures dialog, cellFigures, floor;
        // One of each unmeasured first: fonts and glyphs cached.
        consoleDialog(window, text);
        consoleCell(answers, cell);
        floorDialog(window, text);
        for (int round = 0; round < rounds; ++round) {
            inTurns(
                round,
                [&] {
                    dialog.add(consoleDialog(window, text));
                    cellFigures.add(consoleCell(answers, cell));
                },
                [&] { floor.add(floorDialog(window, text)); });
            std::printf("  %s, round %2d: dialog %7.1f ms (held %5.1f), cell %7.1f ms (held %5.1f), floor %6.1f ms\n",
                        kind.name, round + 1, dialog.open.back(), dialog.openHeld.back(), cellFigures.open.back(),
                        cellFigures.openHeld.back(), floor.open.back());
        }
        std::printf("%s, median (least to most):\n", kind.name);
        report("a cut label's whole text (showWholeText) / a bare QPlainTextEdit of one screen", dialog, floor);
        report("F2 on an answer (the cell's whole text) / a bare QPlainTextEdit of one screen", cellFigures, floor);
    }
    return 0;
}
