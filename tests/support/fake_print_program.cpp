#include "support/fake_print_program.h"

#include <QDir>
#include <QFile>

FakePrintProgram::FakePrintProgram() {
    if (!programs_.isValid() || !temp_.isValid()) {
        return;
    }
    const QString program = programs_.filePath(QStringLiteral("print"));
    copy_ = programs_.filePath(QStringLiteral("received"));
    QFile script(program);
    if (!script.open(QIODevice::WriteOnly)) {
        return;
    }
    script.write(QStringLiteral("#!/bin/sh\ncp \"$1\" '%1'\nexit 0\n").arg(copy_).toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    hadTmp_ = qEnvironmentVariableIsSet("TMPDIR");
    previousTmp_ = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp_.path().toUtf8());
    qputenv("ORVANE_PRINT_COMMAND", program.toUtf8());
    valid_ = true;
}

FakePrintProgram::~FakePrintProgram() {
    if (!valid_) {
        return;
    }
    if (hadTmp_) {
        qputenv("TMPDIR", previousTmp_);
    } else {
        qunsetenv("TMPDIR");
    }
    qunsetenv("ORVANE_PRINT_COMMAND");
}

std::optional<QString> FakePrintProgram::printedText() const {
    QFile printed(copy_);
    if (!printed.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return QString::fromUtf8(printed.readAll());
}

QStringList FakePrintProgram::leftoverFiles() const {
    return QDir(temp_.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
}
