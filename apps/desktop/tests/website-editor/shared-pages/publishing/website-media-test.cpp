#include "website-editor/shared-pages/publishing/website-media.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kName = QStringLiteral("0f3c") + QString(60, QLatin1Char('a')) + QStringLiteral(".jpg");

} // namespace

class WebsiteMediaTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase() {
        QVERIFY(m_root.isValid());
        const QDir root(m_root.path());
        QVERIFY(root.mkpath("media"));
        QVERIFY(root.mkpath("public/images"));
        QVERIFY(root.mkpath("outside"));
        QVERIFY(QFile::link(root.filePath("outside"), root.filePath("public/escape")));
        QVERIFY(QFile::link(root.filePath("outside/secret.png"), root.filePath("public/images/secret.png")));
        QVERIFY(QFile::link(root.filePath("public/images"), root.filePath("public/pictures")));
        m_folders = {root.filePath("media"), root.filePath("public")};
    }

    void findsTheLocalFile_data() {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("expected"); // below the temporary root; empty: no file

        QTest::newRow("media reference") << "/media/uploads/" + kName << "media/" + kName;
        QTest::newRow("media reference, other extension")
            << "/media/uploads/" + QString(kName).replace(".jpg", ".webm")
            << "media/" + QString(kName).replace(".jpg", ".webm");
        QTest::newRow("site asset") << "/images/logo.png"
                                    << "public/images/logo.png";
        QTest::newRow("site asset through a link inside") << "/pictures/logo.png"
                                                          << "public/pictures/logo.png";
        QTest::newRow("site asset with a harmless ..") << "/images/../logo.png"
                                                       << "public/logo.png";
        QTest::newRow("media name in capitals") << "/media/uploads/" + kName.toUpper() << "";
        QTest::newRow("media name too short") << "/media/uploads/0f3c.jpg"
                                              << "";
        QTest::newRow("media name with an unknown extension")
            << "/media/uploads/" + QString(kName).replace(".jpg", ".svg") << "";
        QTest::newRow("media reference without a name") << "/media/uploads/"
                                                        << "";
        QTest::newRow(".. as the media segment") << "/media/uploads/.."
                                                 << "";
        QTest::newRow(".. leaving the public folder") << "/../x"
                                                      << "";
        QTest::newRow(".. leaving through a subfolder") << "/a/../../b"
                                                        << "";
        QTest::newRow(".. into a sibling folder") << "/../public-other/x.png"
                                                  << "";
        QTest::newRow("relative path") << "images/logo.png"
                                       << "";
        QTest::newRow("the public folder itself") << "/"
                                                  << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("link to a folder outside") << "/escape/x.png"
                                                  << "";
        QTest::newRow("link to a file outside") << "/images/secret.png"
                                                << "";
    }
    void findsTheLocalFile() {
        QFETCH(QString, reference);
        QFETCH(QString, expected);
        const QString file = websiteMediaFile(reference, m_folders);
        QCOMPARE(file, expected.isEmpty() ? QString() : QDir(m_root.path()).filePath(expected));
    }

    void defaultsLieUnderTheUserAndThePackage() {
        const WebsiteMediaFolders& folders = defaultWebsiteMediaFolders();
        QVERIFY(folders.workingMedia.endsWith("/TarnwickOps/WebsiteMedia"));
        QVERIFY(folders.rendererPublic.endsWith("/Resources/website-renderer/web/tarnwick-website/public"));
        QCOMPARE(websiteMediaFile("/media/uploads/" + kName), folders.workingMedia + "/" + kName);
    }

  private:
    QTemporaryDir m_root;
    WebsiteMediaFolders m_folders;
};

QTEST_GUILESS_MAIN(WebsiteMediaTest)
#include "website-media-test.moc"
