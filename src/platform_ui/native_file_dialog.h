#pragma once

#include <QFileDialog>
#include <QStringList>

#include <QCoro/QCoroTask>

// The file dialog of the open and save seams: the native one where the platform has one, else
// Qt's own, which is made to read well in a right-to-left window (fitRightToLeft): the file
// names, the patterns of the type filters and the left-to-right tail of the suggested name read
// left to right, and the "look in" box keeps room for its folder.
class FileChooserDialog : public QFileDialog {
    Q_OBJECT

public:
    using QFileDialog::QFileDialog;

    // Once the filters and the suggested name are set. Nothing to do for a native dialog.
    void fitRightToLeft();

    // "مبيعات-2026-01-01-2026-01-31.xlsx" with the dates and the extension after the Arabic
    // word isolated left to right; a name whose first letter reads left to right is unchanged.
    static QString withLeftToRightTail(const QString& name);

public slots:
    // The typed name without the isolates it was shown with, before the dialog checks it (an
    // existing file is asked about) and gives it back.
    void accept() override;
};

// Runs a prepared file dialog without a nested event loop and completes with the chosen files,
// or an empty list when it was cancelled or destroyed. The dialog is deleted afterwards.
QCoro::Task<QStringList> chosenFiles(FileChooserDialog* dialog);
