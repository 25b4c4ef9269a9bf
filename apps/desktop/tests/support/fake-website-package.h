#pragma once

#include "foundation/json.h"
#include "website-editor/shared-pages/publishing/website-renderer.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <chrono>

// A package tree whose runtime is the fake runtime (tests/support/fake-runtime),
// which records each run in a log and ends as its plan says. The plan and the
// log reach the runtime through the environment while the package lives.
class FakeWebsitePackage {
  public:
    FakeWebsitePackage();
    ~FakeWebsitePackage();

    // How each script ends, by its file name (see fake-runtime/main.cpp).
    void setPlan(const QString& plan);

    // Renders with this package and the working-media folder `mediaFolder`.
    WebsiteRendering rendering(std::chrono::milliseconds limit = std::chrono::seconds(60),
                               const QString& mediaFolder = QStringLiteral("/media/for/the/test")) const;

    QString outputFolder() const;

    // Every recorded run, oldest first.
    QList<Json> runs() const;

    WebsitePackage package;

  private:
    QTemporaryDir m_dir;
};
