#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <optional>

#include "models/operations.h"
#include "widgets/app_ui.h"
#include "widgets/back_office_page.h"

class AppController;
class AppSectionCard;
class MetricCardGrid;
class QLabel;
class QPushButton;
class QVBoxLayout;
class ShareBar;

namespace operations_page {
class HealthCard;
class DiskCard;
class RestoreCard;
class BackupRow;
}  // namespace operations_page

// The system administrator's page for the store server: its service, database, versions and
// backup disk, the last safe restore, CSV exports and the support bundle saved on this PC, and
// the server's backups with a manual backup and a safe restore behind a typed confirmation.
// The page keeps no data of its own; it shows the controller's status and backups.
class OperationsPage : public BackOfficePage {
    Q_OBJECT

public:
    static constexpr int shownBackups = 30;
    static constexpr int restoreNoticeMs = 8000;

    explicit OperationsPage(AppController& controller, QWidget* parent = nullptr);

    // The status and the backups; loaded first by the frame, then by "تحديث" and the
    // background refresh.
    QCoro::Task<void> refresh();
    QCoro::Task<void> createBackup();
    QCoro::Task<void> exportData(QString dataset, QString label);
    QCoro::Task<void> createSupportBundle();
    QCoro::Task<void> restore(BackupFile backup);

    // "بدأ التحقق" for "started" ... ; any other status as sent.
    static QString restoreTitle(const QString& status);
    // A restore's end in its card's words, its title over its message, for the notice that
    // tells it on whatever page is shown.
    static QString restoreEndNotice(const RestoreStatus& restore);

    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* backupButton() const { return backup_; }
    QWidget* content() const { return content_; }
    MetricCardGrid* healthGrid() const { return grid_; }
    QList<operations_page::HealthCard*> healthCards() const { return healthCards_; }
    operations_page::DiskCard* diskCard() const { return disk_; }
    operations_page::RestoreCard* restoreCard() const { return restoreCard_; }
    QList<QPushButton*> exportButtons() const { return exportButtons_; }
    QPushButton* supportButton() const { return support_; }
    QLabel* noBackupsLabel() const { return noBackups_; }
    // The rows shown now, in order.
    QList<operations_page::BackupRow*> backupRows() const;

protected:
    // The page's content past the header, made by the constructor.
    void buildContent();
    bool hasFirstAnswer() const override;
    void updateFromController() override;
    QCoro::Task<void> firstLoad() override { return refresh(); }

private:
    QPushButton* refresh_ = nullptr;
    QPushButton* backup_ = nullptr;
    QWidget* content_ = nullptr;
    MetricCardGrid* grid_ = nullptr;
    QList<operations_page::HealthCard*> healthCards_;
    operations_page::DiskCard* disk_ = nullptr;
    operations_page::RestoreCard* restoreCard_ = nullptr;
    QList<QPushButton*> exportButtons_;
    QPushButton* support_ = nullptr;
    QLabel* noBackups_ = nullptr;
    QVBoxLayout* backupRowsLayout_ = nullptr;
    QList<operations_page::BackupRow*> rows_;
};

namespace operations_page {

// One health figure: icon, bold title and a green check or red error mark, the value in large
// heavy type and a detail of at most two lines.
class HealthCard : public AppCard {
    Q_OBJECT

public:
    HealthCard(const QString& iconName, const QString& title, QWidget* parent = nullptr);
    void set(const QString& value, const QString& detail, bool good);
    QString title() const;
    QString value() const;
    QString detail() const { return detail_; }
    bool isGood() const { return good_; }

private:
    QLabel* title_ = nullptr;
    QLabel* mark_ = nullptr;
    QLabel* value_ = nullptr;
    QWidget* detailBox_ = nullptr;
    QString detail_;
    bool good_ = false;
    bool marked_ = false;
};

// The free space of the backup disk, its used share as a bar and the disk's size.
class DiskCard : public AppCard {
    Q_OBJECT

public:
    explicit DiskCard(QWidget* parent = nullptr);
    void set(qint64 totalBytes, qint64 freeBytes);
    QString freeText() const;
    QString totalText() const;
    double barShare() const { return barShare_; }
    bool isCritical() const { return critical_; }

private:
    QLabel* free_ = nullptr;
    QLabel* total_ = nullptr;
    ShareBar* bar_ = nullptr;
    double barShare_ = 0;
    bool critical_ = false;
};

// The last safe restore: tinted by its outcome, a spinner while it runs.
class RestoreCard : public AppCard {
    Q_OBJECT

public:
    explicit RestoreCard(QWidget* parent = nullptr);
    void set(const RestoreStatus& restore);
    QString title() const;
    QString body() const;
    bool showsSpinner() const;
    QColor color() const { return color_; }

private:
    QWidget* spinner_ = nullptr;
    QLabel* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* body_ = nullptr;
    QColor color_;
};

// One backup of the list: name, date, size, the SHA-256 mark and its restore button.
class BackupRow : public QWidget {
    Q_OBJECT

public:
    explicit BackupRow(QWidget* parent = nullptr);
    void set(const BackupFile& backup, bool restoreEnabled);
    const BackupFile& backup() const { return backup_; }
    QString name() const;  // the file's name, shown left to right
    QString details() const;
    QPushButton* restoreButton() const { return restore_; }

signals:
    void restoreRequested(const BackupFile& backup);

private:
    BackupFile backup_;
    QLabel* name_ = nullptr;
    QLabel* details_ = nullptr;
    QPushButton* restore_ = nullptr;
};

}  // namespace operations_page
