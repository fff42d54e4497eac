/*
 * Writes a shell script that copies the file it is run with to a fixed path, and points the print
 * command variable and TMPDIR at that script and at a fresh folder for the object's life. The
 * constructor saves each variable's earlier state and the destructor puts it back, but only once
 * set-up got as far as changing them.
 */
#include "support/fake_print_program.h"

#include <QDir>
#include <QFile>

namespace {

void restore(const char* name, bool wasSet, const QByteArray& value) {
    // An unset variable is put back as unset rather than as an empty value.
    if (wasSet) {
        qputenv(name, value);
    } else {
        qunsetenv(name);
    }
}

}  // namespace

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
    // Copied under another name first, so a reader never sees half a receipt.
    script.write(QStringLiteral("#!/bin/sh\ncp \"$1\" '%1.part' && mv '%1.part' '%1'\n")
                     .arg(copy_)
                     .toUtf8());
    script.close();
    // Owner-only permissions, including execute, so the script can be run as the command.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    hadTmp_ = qEnvironmentVariableIsSet("TMPDIR");
    previousTmp_ = qgetenv("TMPDIR");
    hadCommand_ = qEnvironmentVariableIsSet("ORVANE_PRINT_COMMAND");
    previousCommand_ = qgetenv("ORVANE_PRINT_COMMAND");
    qputenv("TMPDIR", temp_.path().toUtf8());
    qputenv("ORVANE_PRINT_COMMAND", program.toUtf8());
    // Only from here does the destructor have anything to restore.
    valid_ = true;
}

FakePrintProgram::~FakePrintProgram() {
    if (!valid_) {
        return;
    }
    restore("TMPDIR", hadTmp_, previousTmp_);
    restore("ORVANE_PRINT_COMMAND", hadCommand_, previousCommand_);
}

std::optional<QString> FakePrintProgram::printedText() const {
    QFile printed(copy_);
    // The copy exists only once the script has run.
    if (!printed.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return QString::fromUtf8(printed.readAll());
}

QStringList FakePrintProgram::leftoverFiles() const {
    return QDir(temp_.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
}
