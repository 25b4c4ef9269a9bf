#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <optional>

// Puts the fake browser (tests/support/fake-browser) on PATH for this test
// process under the names the console looks for, and reads back every launch.
// Processes the console starts inherit PATH and the fake browser's settings;
// the destructor restores the environment as it was.
class FakeBrowserPath {
  public:
    // "google-chrome", "google-chrome-stable", "chromium", "chromium-browser".
    static QStringList allNames();
    // The fake browser program: TARNWICK_TEST_BIN_DIR "/fake-browser".
    static QString binaryPath();

    enum class Search {
        Prepend, // the fake's folder first on PATH, the rest of PATH after it
        Only,    // PATH is the fake's folder alone (no real browser can be found)
    };

    // Links each of `names` (any subset of allNames(), or none) to the fake browser.
    explicit FakeBrowserPath(const QStringList& names = allNames(), Search search = Search::Prepend);
    ~FakeBrowserPath();
    FakeBrowserPath(const FakeBrowserPath&) = delete;
    FakeBrowserPath& operator=(const FakeBrowserPath&) = delete;

    QString directory() const;
    QString logPath() const;
    // The linked program `name` in directory().
    QString programPath(const QString& name) const;

    // TARNWICK_FAKE_BROWSER_FOLLOW: open the last http(s) argument and follow
    // its redirects among loopback hosts (off by default).
    void setFollowRedirects(bool follow);
    // TARNWICK_FAKE_BROWSER_EXIT: the fake browser's exit code (0 by default).
    void setExitCode(int code);

    // Every launch's argument list (without the program), oldest first.
    QList<QStringList> launches() const;
    // Processes events until at least `count` launches are recorded; false when the time runs out.
    bool waitForLaunches(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  private:
    QTemporaryDir m_dir;
    std::optional<QByteArray> m_savedPath;
    QList<QPair<QByteArray, std::optional<QByteArray>>> m_savedVariables;
    void setVariable(const char* name, const QByteArray& value);
};
