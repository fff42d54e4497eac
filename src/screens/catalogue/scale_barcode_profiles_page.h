#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QWidget>

#include <optional>

#include "models/scale_barcode.h"
#include "widgets/back_office_page.h"

class AppController;
class AppEmptyState;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// The scale barcode profiles page: the server's profiles, built-in templates and the shop's
// own, created, edited, tested against a real label and deleted here.
class ScaleBarcodeProfilesPage : public BackOfficePage {
    Q_OBJECT

public:
    explicit ScaleBarcodeProfilesPage(AppController& controller, QWidget* parent = nullptr);
    ~ScaleBarcodeProfilesPage() override;

    // Loads the profiles, only while nothing else runs.
    QCoro::Task<void> load();
    QCoro::Task<void> edit(std::optional<ScaleBarcodeProfile> profile = std::nullopt);
    QCoro::Task<void> remove(ScaleBarcodeProfile profile);
    QCoro::Task<void> test(ScaleBarcodeProfile profile);

    // The confirmation's text for a profile.
    static QString removalText(const QString& name);
    // The row's subtitle.
    static QString rowSubtitle(const ScaleBarcodeProfile& profile);

    bool isShowingEmptyState() const;
    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* newButton() const { return create_; }
    // The row of a profile, by id; nullptr when it is not listed.
    QWidget* rowFor(qint64 id) const;
    QList<qint64> listedIds() const;

protected:
    // The page's content past the header, made by the constructor.
    void buildContent();
    void updateFromController() override;
    QCoro::Task<void> firstLoad() override { return load(); }

private:
    class Row;

    QPushButton* refresh_ = nullptr;
    QPushButton* create_ = nullptr;
    QStackedWidget* body_ = nullptr;
    AppEmptyState* empty_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QList<Row*> rowList_;
};
