#pragma once

#include "models/scale_barcode.h"
#include "models/scale_profile_form.h"
#include "widgets/app_dialog.h"

#include <QHash>
#include <QString>

#include <optional>

class AppTextField;
class OptionDropdown;
class QPushButton;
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
