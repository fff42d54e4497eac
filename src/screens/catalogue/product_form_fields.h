#pragma once

#include <QImage>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "api/product_picture.h"
#include "models/product_form.h"
#include "models/scale_barcode.h"
#include "widgets/option_dropdown.h"
#include "widgets/tinted_panel.h"

class AppTextField;
class ButtonBusyIcon;
class ProductImageView;
class QLabel;
class QPushButton;
class SwitchTile;

// The pieces the add and edit product dialogs are built from. They show and report; the rules
// live in ProductForm and the dialogs apply them.

// A text field of the product form, labelled; numbers read left to right where asked.
AppTextField* makeProductTextField(const QString& label, bool leftToRight, QWidget* parent);
// A price or stock figure: a keyboard for unsigned decimal numbers.
AppTextField* makeProductNumberField(const QString& label, QWidget* parent);

// The barcode field with its "توليد تلقائي" button, whose sparkle becomes a small ring while a
// barcode is being generated.
class BarcodeField : public QWidget {
    Q_OBJECT

public:
    explicit BarcodeField(QWidget* parent = nullptr);

    AppTextField* field() const { return field_; }
    QPushButton* generateButton() const { return generate_; }
    void setGenerating(bool generating);
    bool isGenerating() const { return generating_; }

signals:
    void generateRequested();

private:
    AppTextField* field_ = nullptr;
    QPushButton* generate_ = nullptr;
    ButtonBusyIcon* busyIcon_ = nullptr;
    bool generating_ = false;
};

// The card of how a product is sold: the measure mode and, for a weighed product, its scale
// settings (PLU, scale profile, the five weight numbers, manual weighing).
class WeightedProductEditor : public TintedPanel {
    Q_OBJECT

public:
    WeightedProductEditor(const QList<ScaleBarcodeProfile>& profiles, QWidget* parent = nullptr);

    // Shows the form's mode, texts, switch and profile. The dropdowns and the switch report the
    // user's choices and show what this is given.
    void showForm(const ProductForm& form);
    // The measure mode may change (the note under the dropdown says when it may not).
    void setModeChangeable(bool changeable);
    // The entry of a profile the product names but the loaded list lacks.
    static QString unlistedProfileLabel(qint64 id);

    OptionDropdown* modeDropdown() const { return mode_; }
    OptionDropdown* profileDropdown() const { return profile_; }
    SwitchTile* manualWeightSwitch() const { return manual_; }
    QLabel* modeNote() const { return modeNote_; }
    QWidget* weightSection() const { return weightSection_; }
    // PLU and the five weight numbers, by field.
    const QMap<ProductForm::Field, AppTextField*>& fields() const { return fields_; }

signals:
    void modeChosen(ProductMeasureMode mode);
    void manualWeightChanged(bool allowed);
    void profileChosen(std::optional<qint64> profileId);

private:
    OptionDropdown* mode_ = nullptr;
    QLabel* modeNote_ = nullptr;
    QWidget* weightSection_ = nullptr;
    OptionDropdown* profile_ = nullptr;
    SwitchTile* manual_ = nullptr;
    QMap<ProductForm::Field, AppTextField*> fields_;
    QList<DropdownOption> offered_;  // the loaded profiles
    QList<qint64> unlisted_;         // profiles the form named that the list lacks
};

// The picture card: the preview (the chosen picture, else the stored one, else an add-photo
// tile), the hint, the error text, and the choose and remove buttons.
class ProductImageEditor : public QWidget {
    Q_OBJECT

public:
    static constexpr int previewSide = 120;

    explicit ProductImageEditor(QWidget* parent = nullptr);

    struct State {
        std::optional<ProductPicture> stored;  // none once removal was requested
        std::optional<QImage> chosen;
        bool processing = false;
        std::optional<QString> error;
        bool removable = false;  // the remove button is offered
    };
    void setState(const State& state);

    ProductImageView* preview() const { return preview_; }
    QPushButton* chooseButton() const { return choose_; }
    QPushButton* removeButton() const { return remove_; }
    QLabel* errorLabel() const { return error_; }

signals:
    void chooseRequested();
    void removeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ProductImageView* preview_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* choose_ = nullptr;
    QPushButton* remove_ = nullptr;
    ButtonBusyIcon* busyIcon_ = nullptr;
};
