// How long a user waits for a rich-text editor: from asking for it to the
// editor page reporting its document shown, with the editor's window painted.
//
//   xvfb-run -a -s "-screen 0 1600x1000x24" build/bin/editor-open [runs, default 10]
//
// Each run is a fresh process of each kind, started in turns, so that the
// first editor of a run meets the web engine not yet started:
//   - the console (`editor-open --console`): a window of 1280 by 860, then five
//     editors one after the other, each the "Edit website content" dialog that
//     editRichContent opens on the sample story page's beginning, closed with its
//     close button once its page reported the document shown and the dialog was
//     painted (a later dialog may be the last one, kept hidden). It reports the
//     first and the fifth open, and the longest time the window's event loop
//     was held during the first (what the user sees as a frozen window);
//   - the floor of a first open (editor-open-minimal-web-view): a window of the
//     same size, then one QWebEngineView loading the same editor page once,
//     until its load finished;
//   - the floor of a later open, in the console's process after its fifth
//     editor: a plain dialog of the editor's size shown and painted.
// It prints each run, then each figure's median over the runs with its spread
// and the ratios of the medians. For timing whole processes from outside,
// `editor-open --console N` runs the console side alone with N editors and
// `editor-open --plain N` a window of the same size with N plain dialogs. Targets: the first open at most 1.3 times
// the minimal web view's, a later open at most 3 times the plain widget's.

#include "../bench-figures.h"
#include "support/sample-website.h"
#include "website-editor/shared-pages/web/native-rich-editor.h"
#include "website-editor/shared-pages/web/rich-text-editor.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

namespace {

const QSize windowSize(1280, 860);

// The longest time between two turns of the event loop while it is watched.
class StallWatch : public QObject {
  public:
    StallWatch() {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const double now = double(m_clock.nsecsElapsed()) / 1e6;
            m_longest = std::max(m_longest, now - m_last);
            m_last = now;
        });
    }
    void start() {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_timer.start();
    }
    double stop() {
        m_timer.stop();
        return std::max(m_longest, double(m_clock.nsecsElapsed()) / 1e6 - m_last);
    }

  private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_last = 0;
    double m_longest = 0;
};

// What a closed window left to do, done before the next one opens; both
// sides settle alike, so that whole processes compare too.
void settle() {
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

QCoro::Task<> editOnce(QWidget* window, Json document) {
    co_await editRichContent(window, std::move(document));
}

// Notes the first paint of a widget after it was installed.
class FirstPaint : public QObject {
  public:
    bool painted = false;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted = true;
        return QObject::eventFilter(watched, event);
    }
};

// Opens the dialog, waits for its page to report the document shown and for
// the dialog to be painted, closes it; the time from asking to both, in ms,
// or nothing when the document never showed.
std::optional<double> openEditor(QWidget* window, const Json& document, StallWatch* watch) {
    QElapsedTimer clock;
    if (watch)
        watch->start();
    clock.start();
    QCoro::Task<> editing = editOnce(window, document);
    QDialog* dialog = nullptr;
    NativeRichEditor* editor = nullptr;
    QObject listening; // ends what this call connected
    FirstPaint painting;
    bool shown = false;
    std::optional<double> took;
    while (clock.elapsed() < 60000) {
        if (!editor) {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* candidate = qobject_cast<QDialog*>(top); candidate && candidate->isVisible())
                    dialog = candidate;
            }
            if (dialog && (editor = dialog->findChild<NativeRichEditor*>())) {
                QObject::connect(editor, &NativeRichEditor::documentShown, &listening, [&shown] { shown = true; });
                dialog->installEventFilter(&painting);
            }
        }
        if (shown && painting.painted) {
            took = double(clock.nsecsElapsed()) / 1e6;
            break;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    if (watch)
        watch->stop();
    if (dialog) {
        dialog->removeEventFilter(&painting);
        if (QToolButton* close = dialog->findChild<QToolButton*>())
            close->click();
    }
    QCoro::waitFor(std::move(editing));
    settle(); // the page cleared, the dialog and its view kept
    return took;
}

// A plain dialog of the editor's size, shown and painted: ms.
double showPlainDialog(QWidget* window) {
    QElapsedTimer clock;
    clock.start();
    struct Painted : QDialog {
        using QDialog::QDialog;
        bool painted = false;
        void paintEvent(QPaintEvent* event) override {
            QDialog::paintEvent(event);
            painted = true;
        }
    } dialog(window);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Edit website content"), &dialog));
    layout->addStretch(1);
    dialog.resize(1000, 740);
    dialog.show();
    while (!dialog.painted && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    return double(clock.nsecsElapsed()) / 1e6;
}

// A plain dialog of the editor's size, shown and painted, then closed: the
// ms until painted.
double openPlainDialog(QWidget* window) {
    const double took = showPlainDialog(window);
    settle();
    return took;
}

// A window of the console's size, shown; false when it never was.
bool showWindow(QWidget& window) {
    window.resize(windowSize);
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

// The console side: `editors` editors one after the other (five unless told),
// then the plain dialog, timed.
int runConsole(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int editors = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    QWidget window;
    if (!showWindow(window))
        return 1;
    const Json document = member(sampleContent("page-story"), "beginning_body");
    StallWatch watch;
    std::vector<double> opens;
    double stall = 0;
    for (int open = 1; open <= editors; ++open) {
        const std::optional<double> took = openEditor(&window, document.is_object() ? document : Json(),
                                                      open == 1 ? &watch : nullptr);
        if (!took) {
            std::fprintf(stderr, "editor-open: editor %d never showed its document\n", open);
            return 1;
        }
        if (open == 1)
            stall = watch.stop();
        opens.push_back(*took);
    }
    openPlainDialog(&window); // its first show loads what any dialog needs
    const double plain = openPlainDialog(&window);
    std::printf("first %.3f", opens.front());
    if (opens.size() >= 5)
        std::printf(" fifth %.3f", opens[4]);
    std::printf(" stall %.3f plain %.3f\n", stall, plain);
    return 0;
}

// The plain side alone: a window of the same size, then `dialogs` plain
// dialogs one after the other.
int runPlain(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int dialogs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    QWidget window;
    if (!showWindow(window))
        return 1;
    for (int open = 0; open < dialogs; ++open)
        openPlainDialog(&window);
    return 0;
}

// One run of a program of the benchmark: the numbers after each name it printed.
std::optional<QHash<QString, double>> runOnce(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return std::nullopt;
    const QStringList words = QString::fromUtf8(process.readAllStandardOutput()).simplified().split(u' ');
    QHash<QString, double> figures;
    for (int i = 0; i + 1 < words.size(); i += 2)
        figures.insert(words[i], words[i + 1].toDouble());
    return figures;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc > 1 && QByteArray(argv[1]) == "--console")
        return runConsole(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--plain")
        return runPlain(argc, argv);

    QCoreApplication app(argc, argv);
    const int runs = std::max(10, argc > 1 ? std::atoi(argv[1]) : 10);
    const QString self = QCoreApplication::applicationFilePath();
    const QString minimal = QCoreApplication::applicationDirPath() + QStringLiteral("/editor-open-minimal-web-view");
    std::printf("Rich-text editor open, %d runs of each, in turns (ms)\n", runs);
    std::printf("run   first editor  fifth editor  window held  |  minimal web view  plain dialog\n");
    std::vector<double> first, fifth, stall, plain, floor;
    for (int run = 1; run <= runs; ++run) {
        std::optional<QHash<QString, double>> console, bare;
        if (run % 2) {
            console = runOnce(self, {QStringLiteral("--console")});
            bare = runOnce(minimal, {});
        } else {
            bare = runOnce(minimal, {});
            console = runOnce(self, {QStringLiteral("--console")});
        }
        if (!console || !bare) {
            std::fprintf(stderr, "editor-open: a run failed (run it on an X display, e.g. under xvfb-run)\n");
            return 1;
        }
        first.push_back(console->value(QStringLiteral("first")));
        fifth.push_back(console->value(QStringLiteral("fifth")));
        stall.push_back(console->value(QStringLiteral("stall")));
        plain.push_back(console->value(QStringLiteral("plain")));
        floor.push_back(bare->value(QStringLiteral("first")));
        std::printf("%3d  %12.1f  %12.1f  %11.1f  |  %16.1f  %12.1f\n", run, first.back(), fifth.back(),
                    stall.back(), floor.back(), plain.back());
        std::fflush(stdout);
    }
    std::printf("median (least to most):\n");
    printRatioLine("first editor / one QWebEngineView loading the page", figureOf(first), figureOf(floor), "ms",
                   1.3);
    printRatioLine("fifth editor / a plain dialog shown", figureOf(fifth), figureOf(plain), "ms", 3);
    const Figure held = figureOf(stall);
    std::printf("  the window held during the first editor's open: %.0f ms (%.0f to %.0f)\n", held.median,
                held.least, held.most);
    return 0;
}
