#include "platform/export_folder.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QSaveFile>

#include "core/local_failure.h"

namespace ExportFolder {

namespace {

std::optional<QString> variable(const QProcessEnvironment& environment, const char* name) {
    const QString key = QString::fromLatin1(name);
    if (!environment.contains(key)) {
        return std::nullopt;
    }
    return environment.value(key);
}

bool usable(const std::optional<QString>& value) {
    return value && !value->isEmpty();
}

QString joined(QString folder, QChar separator, const QString& name) {
    if (!folder.endsWith(separator)) {
        folder.append(separator);
    }
    return folder + name;
}

}  // namespace

Base Base::fromEnvironment(const QProcessEnvironment& environment) {
    Base base;
    base.userProfile = variable(environment, "USERPROFILE");
    base.home = variable(environment, "HOME");
    base.workingFolder = QDir::currentPath();
    return base;
}

QString folderFor(const Base& base, QChar separator) {
    QString root = usable(base.userProfile) ? *base.userProfile
                   : usable(base.home)      ? *base.home
                                            : base.workingFolder;
    if (separator == u'\\') {
        root.replace(u'/', separator);
    }
    return joined(joined(root, separator, QStringLiteral("Documents")), separator,
                  QString::fromLatin1(folderName));
}

QChar platformSeparator() {
#ifdef Q_OS_WIN
    return u'\\';
#else
    return u'/';
#endif
}

QString shownLocation() {
    return QStringLiteral("Documents") + platformSeparator() + QString::fromLatin1(folderName);
}

QString platformFolder() {
    return folderFor(Base::fromEnvironment(QProcessEnvironment::systemEnvironment()),
                     platformSeparator());
}

File::File(const QString& folder, const QString& name)
    : path_(joined(folder, platformSeparator(), name)), file_(path_) {
    if (!QDir().mkpath(folder)) {
        throw FileSystemException(QStringLiteral("تعذر إنشاء مجلد التصدير."), folder);
    }
    // Never written in place, where a failure would leave part of it under its name.
    file_.setDirectWriteFallback(false);
    // Unbuffered, so that every piece's failure (a full disk) is its write's: a buffered one
    // would fail at commit()'s flush, which QSaveFile does not see.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        throw FileSystemException::notWritten(path_, file_.errorString());
    }
}

QString File::commit() {
    // Replacing an earlier file of the same name is the point of a fixed name per second.
    if (!file_.commit()) {
        throw FileSystemException::notWritten(path_, file_.errorString());
    }
    return path_;
}

}  // namespace ExportFolder
