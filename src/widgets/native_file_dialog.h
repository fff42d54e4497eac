#pragma once

#include <QStringList>

#include <QCoro/QCoroTask>

class QFileDialog;

// Runs a prepared native file dialog without a nested event loop and completes with the chosen
// files, or an empty list when it was cancelled or destroyed. The dialog is deleted afterwards.
// The open and save seams share it.
QCoro::Task<QStringList> chosenFiles(QFileDialog* dialog);

// Makes the file names of Qt's own dialog (where no native one is used) read left to right.
void showFileNamesLeftToRight(QFileDialog* dialog);
