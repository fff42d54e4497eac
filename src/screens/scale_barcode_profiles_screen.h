#pragma once

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

#include "models/scale_barcode.h"
#include "models/scale_profile_form.h"
#include "widgets/app_dialog.h"
#include "widgets/back_office_page.h"

class AppController;
class AppEmptyState;
class AppPageHeader;
class AppTextField;
class OptionDropdown;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class StatusSwitch;

// The settings of one scale barcode profile, or of a new one. Offers the checked result
// ("حفظ"); "إلغاء", Escape and a click outside close it.
class ScaleProfileDialog : public FormDialog<ScaleBarcodeProfileDraft> {
    Q_OBJECT

public:
    explicit ScaleProfileDialog(std::optional<ScaleBarcodeProfile> profile,
                                QWidget* parent = nullptr);

    // Runs every check; shows each failure under its field, or offers the result.
    void submit();
    // The fields as they stand.
    ScaleProfileForm form() const;

    AppTextField* field(const QString& objectName) const;
    OptionDropdown* symbologyDropdown() const { return symbology_; }
    OptionDropdown* valueKindDropdown() const { return valueKind_; }
    OptionDropdown* checksumDropdown() const { return checksum_; }
    StatusSwitch* activeSwitch() const { return active_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    AppTextField* addTextField(const QString& objectName, const QString& label, const QString& text,
                               bool number);
    void showErrors(const ScaleProfileForm::Errors& errors);

    std::optional<QString> fixedName_;
    bool isActive_ = false;
    ScaleBarcodeValueKind valueKindValue_ = ScaleBarcodeValueKind::weight;
    ScaleBarcodeSymbology symbologyValue_ = ScaleBarcodeSymbology::ean13;
    ScaleBarcodeChecksumMode checksumValue_ = ScaleBarcodeChecksumMode::ean13;
    QHash<QString, AppTextField*> fields_;
    OptionDropdown* symbology_ = nullptr;
    OptionDropdown* valueKind_ = nullptr;
    OptionDropdown* checksum_ = nullptr;
    StatusSwitch* active_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Takes one code scanned from a real scale label or typed by hand; offers it trimmed.
class BarcodeTestInputDialog : public FormDialog<QString> {
    Q_OBJECT

public:
    explicit BarcodeTestInputDialog(QWidget* parent = nullptr);

    // Blank: nothing happens and the dialog stays open.
    void submit();
    AppTextField* codeField() const { return code_; }
    QPushButton* analyseButton() const { return analyse_; }
    QPushButton* cancelButton() const { return cancel_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppTextField* code_ = nullptr;
    QPushButton* analyse_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// The server's reading of a tested code.
class BarcodeTestResultDialog : public AppDialog {
    Q_OBJECT

public:
    BarcodeTestResultDialog(const ScaleBarcodeResolution& resolution,
                            const ScaleBarcodeProfile& profile, QWidget* parent = nullptr);
    static QCoro::Task<void> show(ScaleBarcodeResolution resolution, ScaleBarcodeProfile profile,
                                  QWidget* parent);

    // The body's text: five lines for a match, the server's message otherwise.
    static QString bodyText(const ScaleBarcodeResolution& resolution,
                            const ScaleBarcodeProfile& profile);
    QLabel* bodyLabel() const { return body_; }
    QPushButton* closeButton() const { return close_; }

private:
    QLabel* body_ = nullptr;
    QPushButton* close_ = nullptr;
};

// The scale barcode profiles page: the server's profiles, built-in templates and the shop's
// own, created, edited, tested against a real label and deleted here.
class ScaleBarcodeProfilesScreen : public BackOfficePage {
    Q_OBJECT

public:
    explicit ScaleBarcodeProfilesScreen(AppController& controller, QWidget* parent = nullptr);
    ~ScaleBarcodeProfilesScreen() override;

    // Loads unless loaded already (force: always), and only while nothing else runs.
    QCoro::Task<void> load(bool force = false);
    QCoro::Task<void> edit(std::optional<ScaleBarcodeProfile> profile = std::nullopt);
    QCoro::Task<void> remove(ScaleBarcodeProfile profile);
    QCoro::Task<void> test(ScaleBarcodeProfile profile);

    // The confirmation's text for a profile.
    static QString removalText(const QString& name);
    // The row's subtitle.
    static QString rowSubtitle(const ScaleBarcodeProfile& profile);

    bool isLoaded() const { return loaded_; }
    bool isShowingEmptyState() const;
    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* newButton() const { return create_; }
    // The row of a profile, by id; nullptr when it is not listed.
    QWidget* rowFor(qint64 id) const;
    QList<qint64> listedIds() const;

protected:
    void buildContent() override;
    void updateFromController() override;
    QCoro::Task<void> firstLoad() override { return load(); }

private:
    class Row;

    bool loaded_ = false;
    AppPageHeader* header_ = nullptr;
    QPushButton* refresh_ = nullptr;
    QPushButton* create_ = nullptr;
    QStackedWidget* body_ = nullptr;
    AppEmptyState* empty_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QList<Row*> rowList_;
};
