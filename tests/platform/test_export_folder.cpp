#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "core/local_failure.h"
#include "platform/export_folder.h"
#include "support/test_main.h"

namespace test_export_folder {

using ExportFolder::Base;

class ExportFolderTest : public QObject {
    Q_OBJECT

private slots:
    void folderFromTheProfile_data();
    void folderFromTheProfile();
    void saveCreatesTheFolderAndReplacesAFile();
    void saveFailureIsAFileSystemFailure();
};

void ExportFolderTest::folderFromTheProfile_data() {
    QTest::addColumn<std::optional<QString>>("userProfile");
    QTest::addColumn<std::optional<QString>>("home");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("folder");
    const std::optional<QString> unset;
    QTest::newRow("Windows profile") << std::optional<QString>("C:\\Users\\amine") << unset
                                     << QChar(u'\\')
                                     << "C:\\Users\\amine\\Documents\\OrvanePOS Exports";
    QTest::newRow("profile before home")
        << std::optional<QString>("/profiles/amine") << std::optional<QString>("/home/amine")
        << QChar(u'/') << "/profiles/amine/Documents/OrvanePOS Exports";
    QTest::newRow("home with its separator at the end")
        << unset << std::optional<QString>("/home/amine/") << QChar(u'/')
        << "/home/amine/Documents/OrvanePOS Exports";
    QTest::newRow("an empty profile counts as unset")
        << std::optional<QString>("") << std::optional<QString>("/home/amine") << QChar(u'/')
        << "/home/amine/Documents/OrvanePOS Exports";
    QTest::newRow("no profile variable: the working folder")
        << unset << unset << QChar(u'/') << "/work/shop/Documents/OrvanePOS Exports";
    QTest::newRow("both empty: the working folder")
        << std::optional<QString>("") << std::optional<QString>("") << QChar(u'/')
        << "/work/shop/Documents/OrvanePOS Exports";
    QTest::newRow("Windows form of a slashed base")
        << unset << std::optional<QString>("C:/Users/amine") << QChar(u'\\')
        << "C:\\Users\\amine\\Documents\\OrvanePOS Exports";
}

void ExportFolderTest::folderFromTheProfile() {
    QFETCH(std::optional<QString>, userProfile);
    QFETCH(std::optional<QString>, home);
    QFETCH(QChar, separator);
    QFETCH(QString, folder);
    const Base base{userProfile, home, QStringLiteral("/work/shop")};
    QCOMPARE(ExportFolder::folderFor(base, separator), folder);
}

void ExportFolderTest::saveCreatesTheFolderAndReplacesAFile() {
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("a/b/OrvanePOS Exports"));
    const QString path = ExportFolder::save(folder, QStringLiteral("x.csv"), "first, longer");
    QCOMPARE(path, folder + QStringLiteral("/x.csv"));
    QCOMPARE(ExportFolder::save(folder, QStringLiteral("x.csv"), "second"), path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("second"));
}

void ExportFolderTest::saveFailureIsAFileSystemFailure() {
    QTemporaryDir root;
    // A file stands where the folder should be.
    const QString blocked = root.filePath(QStringLiteral("blocked"));
    QFile file(blocked);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY_THROWS_EXCEPTION(FileSystemException,
                             ExportFolder::save(blocked + QStringLiteral("/sub"),
                                                QStringLiteral("x.zip"), "bytes"));
}

ORVANE_TEST_GUILESS_MAIN(ExportFolderTest)
#include "test_export_folder.moc"
}  // namespace test_export_folder
