/*
 * Builds and runs the review dialog of one import row. The constructor copies the row into an
 * editable ProductImportRowEdit and makes one text field per property, registering each in fields_
 * so that field() can find it by its label. The measure chips and the expiry switch write into the
 * edit at once. The text fields are read only when saving. save copies every field back into the
 * edit and hands it to saveImportRowEdit, which either returns a refusal that is shown under the
 * form or accepts the edit. edit opens the dialog once and turns its answer into a bool.
 */
#include "screens/product_import/import_row_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/text.h"
#include "widgets/app_ui.h"
#include "widgets/choice_chips.h"
#include "widgets/switch_tile.h"

ImportRowDialog::ImportRowDialog(ProductImportRowPtr row, QWidget* parent)
    : FormDialog(parent), row_(std::move(row)), edit_(ProductImportRowEdit::of(*row_)) {
    setObjectName(QStringLiteral("importRowDialog"));
    // The barcode is isolated left to right, so its digits keep their order after the
    // right-to-left word.
    setTitle(QStringLiteral("مراجعة ") + leftToRightIsolate(row_->barcode));
    setIcon(QStringLiteral("edit_note"));

    auto* body = new QWidget(this);
    body->setFixedWidth(columnWidth);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // Every text field is made here and appended to fields_, so its label string also serves as
    // its key for field() and save(). A width of 0 leaves the width to the layout.
    const auto makeField = [this](const QString& label, const QString& text, int width) {
        auto* field = new AppTextField(label, this);
        field->setText(text);
        if (width > 0) {
            field->setFixedWidth(width);
        }
        fields_.append(field);
        return field;
    };
    AppTextField* name = makeField(QStringLiteral("اسم المنتج"), edit_.name, 0);
    name->setObjectName(QStringLiteral("importRowName"));
    column->addWidget(name);
    AppTextField* sku = makeField(QStringLiteral("SKU"), edit_.sku, 0);
    sku->lineEdit()->setLayoutDirection(Qt::LeftToRight);
    column->addWidget(sku);

    auto* numbers = new QWidget(body);
    auto* flow = new FlowLayout(numbers, 12, 12);
    const QList<std::pair<QString, QString>> numberFields = {
        {QStringLiteral("سعر البيع"), edit_.salePrice},
        {QStringLiteral("سعر الشراء"), edit_.costPrice},
        {QStringLiteral("مخزون افتتاحي"), edit_.openingStock},
        {QStringLiteral("حد أدنى"), edit_.minimumStock},
    };
    // The four number fields share numberFieldWidth in the flow; the category field after them is
    // given 210.
    for (const auto& [label, text] : numberFields) {
        flow->addWidget(makeField(label, text, numberFieldWidth));
    }
    flow->addWidget(makeField(QStringLiteral("القسم"), edit_.category, 210));
    column->addWidget(numbers);

    column->addWidget(makeLabel(QStringLiteral("نوع البيع"), AppTheme::TextRole::LabelLarge, body));
    measure_ = new ChoiceChips({{QStringLiteral("0"), label(ProductMeasureMode::piece)},
                                {QStringLiteral("1"), label(ProductMeasureMode::weight)}},
                               body);
    connect(measure_, &ChoiceChips::chosen, this, [this](const QString& key) {
        // Key "1" means weight and any other key means piece. showMode then selects the chip from
        // the edit, so the chips and the edit cannot disagree.
        edit_.measureMode = key == u"1" ? ProductMeasureMode::weight : ProductMeasureMode::piece;
        showMode();
    });
    column->addWidget(measure_);

    scale_ = new QWidget(body);
    auto* scaleRow = new QHBoxLayout(scale_);
    scaleRow->setContentsMargins(0, 0, 0, 0);
    scaleRow->setSpacing(12);
    scaleRow->addWidget(makeField(QStringLiteral("PLU الميزان"), edit_.plu, 0));
    scaleRow->addWidget(makeField(QStringLiteral("أساس السعر بالكغ"), edit_.basis, 0));
    column->addWidget(scale_);

    expiry_ = new SwitchTile(QStringLiteral("يتتبع الصلاحية"), QString(), body);
    expiry_->setOn(edit_.trackExpiry);
    // The handler stores the choice in the edit and then sets the switch itself, keeping the
    // switch and edit_.trackExpiry equal.
    connect(expiry_, &SwitchTile::toggleRequested, this, [this](bool on) {
        edit_.trackExpiry = on;
        expiry_->setOn(on);
    });
    column->addWidget(expiry_);

    // The recognition section exists only when the OCR text is present and not blank; otherwise
    // ocrSection() stays null.
    if (row_->ocrText && !isBlank(*row_->ocrText)) {
        ocrSection_ = new QWidget(body);
        auto* section = new QVBoxLayout(ocrSection_);
        section->setContentsMargins(0, 0, 0, 0);
        const bool hasLanguage = row_->ocrLanguage && !isBlank(*row_->ocrLanguage);
        // The toggle's label names the OCR language in parentheses when one is known and not
        // blank; otherwise a generic label is used.
        auto* toggle = makeButton(
            AppTheme::ButtonKind::Text,
            hasLanguage ? QStringLiteral("النص الذي قرأه OCR (") + *row_->ocrLanguage + u')'
                        : QStringLiteral("النص الذي قرأه OCR من الصورة"),
            QStringLiteral("expand_more"), ocrSection_);
        toggle->setObjectName(QStringLiteral("ocrToggle"));
        auto* text = new QPlainTextEdit(*row_->ocrText, ocrSection_);
        text->setObjectName(QStringLiteral("ocrText"));
        text->setReadOnly(true);
        text->setMaximumHeight(140);
        // Hidden at first. Each click on the toggle flips its visibility.
        text->hide();
        connect(toggle, &QPushButton::clicked, text,
                [text] { text->setVisible(!text->isVisible()); });
        section->addWidget(toggle, 0, Qt::AlignRight);
        section->addWidget(text);
        column->addWidget(ocrSection_);
    }
    // Like the OCR section, this box is created only for a non-blank OCR error; otherwise
    // ocrErrorBox() stays null.
    if (row_->ocrError && !isBlank(*row_->ocrError)) {
        auto* box = makeLabel(importRecognitionErrorBox(*row_->ocrError),
                              AppTheme::TextRole::BodyMedium, body, AppTheme::deepOrange700);
        box->setWordWrap(true);
        box->setTextInteractionFlags(Qt::TextSelectableByMouse);
        box->setContentsMargins(12, 10, 12, 10);
        box->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 12px;")
                .arg(AppTheme::css(AppTheme::withAlpha(AppTheme::deepOrange700, 0.1))));
        ocrError_ = box;
        column->addWidget(box);
    }
    // Stays hidden until save gets a refusal.
    error_ = makeLabel(QString(), AppTheme::TextRole::BodyMedium, body, AppTheme::error);
    error_->setWordWrap(true);
    error_->hide();
    column->addWidget(error_);
    column->addStretch(1);

    contentLayout()->addWidget(body);

    cancel_ = addButton(QStringLiteral("إلغاء"));
    save_ = addButton(QStringLiteral("حفظ"), AppTheme::ButtonKind::Filled, QStringLiteral("save"));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(save_, &QPushButton::clicked, this, [this] {
        if (save()) {
            offer(true);
        }
    });
    // Runs once after all widgets exist, so the chips show the row's starting mode and the scale
    // fields are hidden for a piece product.
    showMode();
}

// A linear search through fields_; the first field whose label matches wins, and nullptr is
// returned when none matches. save dereferences the result directly, so every label it asks for
// must be one created by the constructor.
AppTextField* ImportRowDialog::field(const QString& label) const {
    for (AppTextField* f : fields_) {
        if (f->label() == label) {
            return f;
        }
    }
    return nullptr;
}

void ImportRowDialog::showMode() {
    const bool weighed = edit_.measureMode == ProductMeasureMode::weight;
    measure_->setSelected(weighed ? QStringLiteral("1") : QStringLiteral("0"));
    scale_->setVisible(weighed);
}

// The chips and the switch have already written into the edit, so only the text fields are copied
// here. On a refusal its text appears in error_. On success error_ is emptied and hidden, and true
// is returned.
bool ImportRowDialog::save() {
    edit_.name = field(QStringLiteral("اسم المنتج"))->text();
    edit_.sku = field(QStringLiteral("SKU"))->text();
    edit_.salePrice = field(QStringLiteral("سعر البيع"))->text();
    edit_.costPrice = field(QStringLiteral("سعر الشراء"))->text();
    edit_.openingStock = field(QStringLiteral("مخزون افتتاحي"))->text();
    edit_.minimumStock = field(QStringLiteral("حد أدنى"))->text();
    edit_.category = field(QStringLiteral("القسم"))->text();
    edit_.plu = field(QStringLiteral("PLU الميزان"))->text();
    edit_.basis = field(QStringLiteral("أساس السعر بالكغ"))->text();
    const std::optional<QString> refusal = saveImportRowEdit(*row_, edit_);
    error_->setText(refusal.value_or(QString()));
    error_->setVisible(refusal.has_value());
    return !refusal;
}

// The dialog only ever offers true, so whether a value came back at all is the whole answer;
// ending with Cancel gives false.
QCoro::Task<bool> ImportRowDialog::edit(QWidget* parent, ProductImportRowPtr row) {
    QCoro::Task<std::optional<bool>> asking = askOnce<ImportRowDialog>(std::move(row), parent);
    co_return (co_await std::move(asking)).has_value();
}
