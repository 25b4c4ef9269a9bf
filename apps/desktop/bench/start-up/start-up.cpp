// How fast the console's first window comes, against the smallest Qt Widgets
// program with the same window title and size.
//
// Run it on an X display of its own, with a D-Bus session as on a desktop:
//     dbus-run-session -- xvfb-run -a -s "-screen 0 1600x1000x24" build/bin/start-up [rounds]
// It starts Tarnwick_Ops and start-up-minimal-window (both beside it) in
// turns, at least 10 rounds each. The first paint is the time from starting a
// program to the first drawing in its window, seen through the X DAMAGE
// extension on every top-level window as soon as it is made. The console's
// usable sign-in form is the time to its first drawing after it marked the
// end of its first restore of the session (the property
// _TARNWICK_OPS_RESTORE_ENDED on its window, set when the environment has
// TARNWICK_OPS_STARTUP_MARKS; with no session stored, the restore ends in the
// usable form). The server reports that mark and the drawings in the order
// the console made them, so no drawing from before the mark is taken for the
// form. The peak memory is the program's VmHWM after it has been on screen
// for a second. It prints each
// round and the median ratios to the small program's first paint and memory
// (targets: first paint at most 1.5 times, the usable form at most 2 times,
// peak memory at most 2 times), and refuses a verdict when the rounds
// disagree too much to give one.
#include "../bench-figures.h"

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPaintTimeout = std::chrono::seconds(30);
constexpr auto kSettle = std::chrono::seconds(1);
// Ratios of one run spread over more than this (most / least) give no verdict.
constexpr double kMostSpread = 3.0;
const char* const kTitle = "Tarnwick Ops";

struct Run {
    double firstPaintMs = 0;
    // The console's usable sign-in form; 0 for the small program.
    double usableFormMs = 0;
    double peakMemoryMb = 0;
};

// The property the console sets on its window when its first restore has ended.
const char* const kRestoreEnded = "_TARNWICK_OPS_RESTORE_ENDED";

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "start-up: %s\n", message.c_str());
    std::exit(1);
}

std::string besideMe(const char* name) {
    std::string self(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (length <= 0)
        fail("cannot find my own folder");
    self.resize(std::size_t(length));
    return self.substr(0, self.rfind('/') + 1) + name;
}

// The display, with the DAMAGE extension ready.
class Display {
  public:
    Display() {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            fail("cannot open the X display (is DISPLAY set?)");
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(m_connection, &xcb_damage_id);
        if (!damage || !damage->present)
            fail("the X server has no DAMAGE extension");
        m_damageEvent = damage->first_event + XCB_DAMAGE_NOTIFY;
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> mark(
            xcb_intern_atom_reply(m_connection,
                                  xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(kRestoreEnded)), kRestoreEnded),
                                  nullptr),
            &free);
        if (!mark)
            fail("cannot name the console's mark");
        m_mark = mark->atom;
        free(xcb_damage_query_version_reply(
            m_connection, xcb_damage_query_version(m_connection, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
            nullptr));
        const uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &events);
        sync();
    }
    ~Display() { xcb_disconnect(m_connection); }

    // Starts watching new top-level windows for drawing; drops what came before.
    void watch() {
        sync();
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
            free(event);
    }

    void unwatch() {
        for (xcb_damage_damage_t damage : m_damages)
            xcb_damage_destroy(m_connection, damage);
        m_damages.clear();
        m_marked = false;
        sync();
    }

    // Waits until something is drawn in a new top-level window at least
    // 200 pixels square (Qt makes small helper windows too); false on time-out.
    // Each window is watched from the moment the server reports it made,
    // before its program can have mapped it, let alone drawn in it. With
    // `afterMark`, only a drawing reported after the window's program marked
    // the end of its restore counts.
    bool waitForDrawing(Clock::time_point deadline, bool afterMark = false) {
        while (Clock::now() < deadline) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                const uint8_t type = event->response_type & 0x7f;
                bool drawn = false;
                if (type == XCB_CREATE_NOTIFY) {
                    const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
                    if (created->parent == m_root) {
                        const xcb_damage_damage_t damage = xcb_generate_id(m_connection);
                        xcb_damage_create(m_connection, damage, created->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
                        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
                        xcb_change_window_attributes(m_connection, created->window, XCB_CW_EVENT_MASK, &events);
                        xcb_flush(m_connection);
                        m_damages.push_back(damage);
                    }
                } else if (type == XCB_PROPERTY_NOTIFY) {
                    if (reinterpret_cast<xcb_property_notify_event_t*>(event)->atom == m_mark)
                        m_marked = true;
                } else if (type == m_damageEvent) {
                    // Taken off the window's record, so that its next drawing is reported again.
                    const auto* damage = reinterpret_cast<xcb_damage_notify_event_t*>(event);
                    xcb_damage_subtract(m_connection, damage->damage, XCB_NONE, XCB_NONE);
                    xcb_flush(m_connection);
                    drawn = damage->geometry.width >= 200 && damage->geometry.height >= 200 &&
                            (!afterMark || m_marked);
                }
                free(event);
                if (drawn)
                    return true;
            }
            if (xcb_connection_has_error(m_connection))
                fail("lost the X display");
            pollfd readable{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            poll(&readable, 1, 5);
        }
        return false;
    }

    // The size of the shown top-level window titled kTitle, if there is one.
    std::optional<std::pair<int, int>> titledWindowSize() {
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&free)> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, m_root), nullptr), &free);
        if (!tree)
            return std::nullopt;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> name(
                xcb_get_property_reply(m_connection,
                                       xcb_get_property(m_connection, 0, children[i], XCB_ATOM_WM_NAME,
                                                        XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                                       nullptr),
                &free);
            if (!name || std::string(static_cast<const char*>(xcb_get_property_value(name.get())),
                                     std::size_t(xcb_get_property_value_length(name.get()))) != kTitle)
                continue;
            std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
                xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, children[i]), nullptr), &free);
            if (geometry)
                return std::make_pair(int(geometry->width), int(geometry->height));
        }
        return std::nullopt;
    }

  private:
    // Waits until the server has handled every request sent so far.
    void sync() { free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    std::vector<xcb_damage_damage_t> m_damages;
    uint8_t m_damageEvent = 0;
    xcb_atom_t m_mark = XCB_NONE;
    // Whether the program of the watched windows has marked the end of its restore.
    bool m_marked = false;
};

double peakMemoryMb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    }
    return 0;
}

// Starts `command` with nothing to read and its messages dropped; with
// `marks`, asks it to mark the end of its restore (TARNWICK_OPS_STARTUP_MARKS).
pid_t start(const std::vector<std::string>& command, bool marks) {
    std::vector<char*> argv;
    for (const std::string& part : command)
        argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int quiet = open("/dev/null", O_RDWR);
        dup2(quiet, STDIN_FILENO);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        if (marks)
            setenv("TARNWICK_OPS_STARTUP_MARKS", "1", 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0)
        fail(std::string("cannot start ") + command.front() + ": " + std::strerror(errno));
    return pid;
}

void stop(pid_t pid) {
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
}

double millisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Starts `command`, times its first drawing (and with `console`, the drawing
// of its usable sign-in form) and reads its peak memory, then stops it. With
// `size`, also tells the size of its window.
Run measure(Display& display, const std::vector<std::string>& command, bool console,
            std::optional<std::pair<int, int>>* size = nullptr) {
    display.watch();
    const Clock::time_point started = Clock::now();
    const pid_t pid = start(command, console);
    const Clock::time_point deadline = started + kPaintTimeout;
    Run run;
    bool drawn = display.waitForDrawing(deadline);
    run.firstPaintMs = millisecondsBetween(started, Clock::now());
    if (drawn && console) {
        drawn = display.waitForDrawing(deadline, true);
        run.usableFormMs = millisecondsBetween(started, Clock::now());
    }
    display.unwatch();
    if (!drawn) {
        stop(pid);
        fail(command.front() + (console ? " showed no usable sign-in form" : " drew nothing") +
             " within 30 seconds");
    }
    std::this_thread::sleep_for(kSettle);
    run.peakMemoryMb = peakMemoryMb(pid);
    if (size)
        *size = display.titledWindowSize();
    stop(pid);
    // Let the server forget the window before the next program starts.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return run;
}

} // namespace

int main(int argc, char* argv[]) {
    const int rounds = std::max(10, argc > 1 ? std::atoi(argv[1]) : 10);
    const std::string console = besideMe("Tarnwick_Ops");
    const std::string minimal = besideMe("start-up-minimal-window");
    if (access(console.c_str(), X_OK) != 0 || access(minimal.c_str(), X_OK) != 0)
        fail("Tarnwick_Ops and start-up-minimal-window must be beside this program");
    Display display;

    // A first run of each warms the file cache and tells the console's window size.
    std::optional<std::pair<int, int>> size;
    measure(display, {console}, true, &size);
    if (!size)
        fail("the console showed no window titled \"Tarnwick Ops\"");
    const std::string sizeArgument = std::to_string(size->first) + "x" + std::to_string(size->second);
    measure(display, {minimal, sizeArgument}, false);
    std::printf("window %s, %d rounds each, in turns\n\n", sizeArgument.c_str(), rounds);
    std::printf("round   console paint  usable form  memory    minimal paint  memory\n");

    std::vector<double> consolePaint, consoleForm, minimalPaint, consoleMemory, minimalMemory, paintRatios,
        formRatios, memoryRatios;
    for (int round = 1; round <= rounds; ++round) {
        // Which goes first changes every round.
        Run ours, small;
        inTurns(
            round, [&] { small = measure(display, {minimal, sizeArgument}, false); },
            [&] { ours = measure(display, {console}, true); });
        std::printf("%5d   %10.0f ms  %8.0f ms %6.1f MB  %10.0f ms %6.1f MB\n", round, ours.firstPaintMs,
                    ours.usableFormMs, ours.peakMemoryMb, small.firstPaintMs, small.peakMemoryMb);
        std::fflush(stdout);
        consolePaint.push_back(ours.firstPaintMs);
        consoleForm.push_back(ours.usableFormMs);
        minimalPaint.push_back(small.firstPaintMs);
        consoleMemory.push_back(ours.peakMemoryMb);
        minimalMemory.push_back(small.peakMemoryMb);
        paintRatios.push_back(ours.firstPaintMs / small.firstPaintMs);
        formRatios.push_back(ours.usableFormMs / small.firstPaintMs);
        memoryRatios.push_back(ours.peakMemoryMb / small.peakMemoryMb);
    }

    // Each ratio is taken within a round, so that both programs of a pair
    // met the same load; the verdict comes from the median of the rounds, and
    // only when the rounds agree: none when the 95% interval of that median
    // holds the target, nor when the ratios spread over more than 3 times
    // (least to most), which says the machine was too busy to be measured.
    std::printf("\nmedian  %10.0f ms  %8.0f ms %6.1f MB  %10.0f ms %6.1f MB\n", figureOf(consolePaint).median,
                figureOf(consoleForm).median, figureOf(consoleMemory).median, figureOf(minimalPaint).median,
                figureOf(minimalMemory).median);
    const auto verdict = [rounds](const char* what, const char* against, const std::vector<double>& ratios,
                                  double target) {
        const Figure spread = figureOf(ratios);
        const Figure interval = medianInterval(ratios);
        const bool tooBusy = spread.least <= 0 || spread.most / spread.least > kMostSpread;
        std::printf("%s: %.2f times the minimal program's %s, median of %d rounds (%.2f to %.2f, 95%% "
                    "interval %.2f to %.2f; target at most %g): %s\n",
                    what, interval.median, against, rounds, spread.least, spread.most, interval.least, interval.most, target,
                    tooBusy                        ? "no verdict, the machine was too busy"
                    : !isDecided(interval, target) ? "no verdict, too close to the target for these rounds"
                    : interval.most <= target      ? "met"
                                                   : "NOT met");
    };
    verdict("first paint", "first paint", paintRatios, 1.5);
    verdict("usable sign-in form", "first paint", formRatios, 2.0);
    verdict("peak memory", "peak memory", memoryRatios, 2.0);
    return 0;
}
