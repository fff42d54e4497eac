/*
 * Tests how ExportFolder picks the folder that exports go to, and how ExportFolder::File writes a
 * file that takes its final name only at commit. The folder rows build a Base from an optional
 * profile, an optional home and a fixed working folder. Each row then checks the path folderFor
 * makes with the given separator. The file tests drive File through device() and commit(), looking
 * at the folder on disk between steps. They also check that a folder that cannot be made throws
 * FileSystemException.
 */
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
    void fileTakesItsNameOnlyWhenCommitted();
    void fileFailureIsAFileSystemFailure();
};

void ExportFolderTest::folderFromTheProfile_data() {
    QTest::addColumn<std::optional<QString>>("userProfile");
    QTest::addColumn<std::optional<QString>>("home");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<QString>("folder");
    // Unset stands for a variable that is missing altogether; an empty string is a separate case,
    // which the rows below expect to be handled the same way.
    const std::optional<QString> unset;
    QTest::newRow("Windows profile") << std::optional<QString>("C:\\Users\\amine") << unset
                                     << QChar(u'\\')
                                     << "C:\\Users\\amine\\Documents\\OrvanePOS Exports";
    // With both set, the profile is used and home is ignored.
    QTest::newRow("profile before home")
        << std::optional<QString>("/profiles/amine") << std::optional<QString>("/home/amine")
        << QChar(u'/') << "/profiles/amine/Documents/OrvanePOS Exports";
    // A base that already ends in a separator gets no second one before Documents.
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
    // A base written with forward slashes comes back with every slash turned into the requested
    // backslash.
    QTest::newRow("Windows form of a slashed base")
        << unset << std::optional<QString>("C:/Users/amine") << QChar(u'\\')
        << "C:\\Users\\amine\\Documents\\OrvanePOS Exports";
}

void ExportFolderTest::folderFromTheProfile() {
    QFETCH(std::optional<QString>, userProfile);
    QFETCH(std::optional<QString>, home);
    QFETCH(QChar, separator);
    QFETCH(QString, folder);
    // The third member is the working folder, which the rows expect only when profile and home are
    // both unset or empty.
    const Base base{userProfile, home, QStringLiteral("/work/shop")};
    QCOMPARE(ExportFolder::folderFor(base, separator), folder);
}

namespace {

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

QStringList filesIn(const QString& folder) {
    // Hidden and System entries are listed too, so a leftover temporary file beside x.csv would
    // show up and fail the comparison.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

}  // namespace

// The bytes wait beside the file until it is committed: a file of the same name stays whole
// until then, and is still whole when the new one is dropped unfinished.
void ExportFolderTest::fileTakesItsNameOnlyWhenCommitted() {
    QTemporaryDir root;
    const QString folder = root.filePath(QStringLiteral("a/b/OrvanePOS Exports"));
    QString path;
    {
        // Neither a nor b exists yet, so the commit succeeding at the expected path means File
        // made the whole chain of folders.
        ExportFolder::File first(folder, QStringLiteral("x.csv"));
        first.device().write("first, longer");
        path = first.commit();
    }
    QCOMPARE(path, folder + QStringLiteral("/x.csv"));
    QCOMPARE(contentsOf(path), QByteArray("first, longer"));
    {
        // Its bytes are written but never committed, and the scope's end destroys it; x.csv must
        // be untouched both during and after.
        ExportFolder::File dropped(folder, QStringLiteral("x.csv"));
        dropped.device().write(QByteArray(100000, 'p'));
        QCOMPARE(contentsOf(path), QByteArray("first, longer"));
    }
    QCOMPARE(contentsOf(path), QByteArray("first, longer"));
    // Only x.csv remains, so the dropped file left no temporary bytes behind.
    QCOMPARE(filesIn(folder), QStringList{"x.csv"});

    ExportFolder::File second(folder, QStringLiteral("x.csv"));
    second.device().write("second");
    // Committing the same name again returns the same path. The shorter new text replaces the file
    // whole, with nothing of the longer earlier text left trailing.
    QCOMPARE(second.commit(), path);
    QCOMPARE(contentsOf(path), QByteArray("second"));
    QCOMPARE(filesIn(folder), QStringList{"x.csv"});
}

void ExportFolderTest::fileFailureIsAFileSystemFailure() {
    QTemporaryDir root;
    // A file stands where the folder should be.
    const QString blocked = root.filePath(QStringLiteral("blocked"));
    QFile file(blocked);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Constructing the File alone throws, because the parent of the folder it needs is a regular
    // file.
    QVERIFY_THROWS_EXCEPTION(
        FileSystemException,
        ExportFolder::File(blocked + QStringLiteral("/sub"), QStringLiteral("x.zip")));
}

ORVANE_TEST_GUILESS_MAIN(ExportFolderTest)
#include "test_export_folder.moc"
}  // namespace test_export_folder
