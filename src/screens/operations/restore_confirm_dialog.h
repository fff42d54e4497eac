#pragma once

#include "models/operations.h"
#include "widgets/app_dialog.h"

#include <QString>

class AppTextField;
class QPushButton;

// The typed confirmation of a safe restore. A click outside does not close it and Enter does
// not start it: "ابدأ الاستعادة" is enabled only while the field holds exactly "استعادة"
// (white space around it aside).
class RestoreConfirmDialog : public FormDialog<BackupFile> {
    Q_OBJECT

public:
    static const QString confirmationWord;  // "استعادة"

    // Offers the backup when the user starts the restore.
    explicit RestoreConfirmDialog(const BackupFile& backup, QWidget* parent = nullptr);

    static bool confirms(const QString& typed);

    AppTextField* field() const { return field_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* startButton() const { return start_; }

private:
    BackupFile backup_;
    AppTextField* field_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* start_ = nullptr;
};
