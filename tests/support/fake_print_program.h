#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>

// A print program that copies the file it is given and succeeds, installed for the life of the
// object through ORVANE_PRINT_COMMAND; receipt files go to a temporary folder of its own
// (TMPDIR), so a test can check that none is left behind. Linux only.
class FakePrintProgram {
public:
    FakePrintProgram();
    ~FakePrintProgram();
    FakePrintProgram(const FakePrintProgram&) = delete;
    FakePrintProgram& operator=(const FakePrintProgram&) = delete;

    bool isValid() const { return valid_; }
    // What the program was last given, or nothing when it never ran.
    std::optional<QString> printedText() const;
    // Files left in the receipt folder.
    QStringList leftoverFiles() const;

private:
    QTemporaryDir programs_;
    QTemporaryDir temp_;
    QString copy_;
    QByteArray previousTmp_;
    bool hadTmp_ = false;
    QByteArray previousCommand_;
    bool hadCommand_ = false;
    bool valid_ = false;
};
