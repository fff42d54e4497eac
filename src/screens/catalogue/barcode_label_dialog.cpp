/*
 * Runs a label-printing dialog for one product, whose controls feed a single options value, a
 * preview that rebuilds on each change, and a print action. Each control change goes through
 * rebuildPreview, which refreshes the control states and compares the new options with the last
 * ones built. When they differ, it bumps a generation counter, disposes of the old view, document
 * and buffer, and starts buildPreview. buildPreview waits one event-loop turn, builds the PDF, and
 * shows the outcome only if its generation is still the latest. Printing sets a flag that disables
 * the controls and replaces the print icon with a spinner until the print flow ends.
 */
#include "screens/catalogue/barcode_label_dialog.h"

#include <qcoro/qcorotimer.h>
#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QPdfDocument>
#include <QPdfView>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/api_exception.h"
#include "core/guarded.h"
#include "core/local_failure.h"
#include "core/text.h"
#include "widgets/app_ui.h"
#include "widgets/fire_and_forget.h"
#include "widgets/option_dropdown.h"
#include "widgets/progress_spinner.h"

const QString BarcodeLabelDialog::previewHintText =
    QStringLiteral("أدخل عدد نسخ صحيحًا لعرض المعاينة.");

namespace {

constexpr int contentWidth = 880;
constexpr int contentHeight = 620;
// Diameter of the spinner laid over the print button; updateControls also uses it to centre that
// spinner.
constexpr int printSpinnerSize = 18;

// Built once, on the first call. Each entry's value is the enum cast to int, which valueChosen
// hands back and the handler casts back to a format.
const QList<DropdownOption>& formatOptions() {
    static const QList<DropdownOption> options = {
        {int(BarcodeLabelFormat::thermal50x30), QStringLiteral("حراري 50 × 30 مم")},
        {int(BarcodeLabelFormat::a4), QStringLiteral("صفحة A4 لاصقات")},
    };
    return options;
}

QLabel* centredNote(const QString& text, QWidget* parent) {
    QLabel* label = makeLabel(text, AppTheme::TextRole::BodyMedium, parent, AppTheme::mutedText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

}  // namespace

BarcodeLabelDialog::BarcodeLabelDialog(Product product, QWidget* parent)
    : AppDialog(parent), product_(std::move(product)) {
    setObjectName(QStringLiteral("barcodeLabelDialog"));
    setIcon(QStringLiteral("qr_code_2"));
    setTitle(QStringLiteral("طباعة لاصقات: ") + product_.name);

    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("labelDialogContent"));
    // Less where the screen is smaller: the preview gives up its height first.
    setContentSize(QSize(contentWidth, contentHeight));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* controls = new QWidget(content);
    auto* flow = new FlowLayout(controls, 12, 10);
    formatDropdown_ = new OptionDropdown(QStringLiteral("قالب الطباعة"), controls);
    formatDropdown_->setObjectName(QStringLiteral("labelFormat"));
    formatDropdown_->setNoneEntry(std::nullopt);
    formatDropdown_->setOptions(formatOptions());
    // The dropdown starts on the default format_, so the control and the state agree before any
    // choice is made.
    formatDropdown_->setValue(int(format_));
    formatDropdown_->setFixedWidth(220);
    connect(formatDropdown_, &OptionDropdown::valueChosen, this,
            [this](std::optional<qint64> value) {
                // A choice without a value is ignored, so the format stays as it was.
                if (value) {
                    setFormat(BarcodeLabelFormat(*value));
                }
            });
    copiesField_ = new AppTextField(QStringLiteral("عدد النسخ"), controls);
    copiesField_->setObjectName(QStringLiteral("labelCopies"));
    copiesField_->setHelperText(QStringLiteral("1 إلى 500"));
    copiesField_->setText(QStringLiteral("1"));
    copiesField_->setFixedWidth(150);
    copiesField_->lineEdit()->setLayoutDirection(Qt::LeftToRight);
    copiesField_->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    // Each edit clears the error line and asks for a rebuild; rebuildPreview itself returns early
    // when the parsed options did not change.
    connect(copiesField_, &AppTextField::textChanged, this, [this] {
        setErrorText(std::nullopt);
        rebuildPreview();
    });
    nameChip_ =
        makeButton(AppTheme::ButtonKind::Chip, QStringLiteral("اسم المنتج"), QString(), controls);
    nameChip_->setObjectName(QStringLiteral("labelNameChip"));
    priceChip_ =
        makeButton(AppTheme::ButtonKind::Chip, QStringLiteral("السعر"), QString(), controls);
    priceChip_->setObjectName(QStringLiteral("labelPriceChip"));
    // Both chips start checked to match showName_ and showPrice_ starting true; after that,
    // updateControls keeps them in step.
    for (QPushButton* chip : {nameChip_, priceChip_}) {
        chip->setCheckable(true);
        chip->setChecked(true);
        // Not auto-default, so neither chip can become the default button that Enter would press.
        chip->setAutoDefault(false);
    }
    // The chips turn their switch over and leave the error line alone.
    connect(nameChip_, &QPushButton::clicked, this, [this] {
        showName_ = !showName_;
        updateControls();
        rebuildPreview();
    });
    connect(priceChip_, &QPushButton::clicked, this, [this] {
        showPrice_ = !showPrice_;
        updateControls();
        rebuildPreview();
    });
    for (QWidget* control :
         std::initializer_list<QWidget*>{formatDropdown_, copiesField_, nameChip_, priceChip_}) {
        flow->addWidget(control);
    }
    column->addWidget(controls);

    // setErrorText hides the gap and the error label together, so no empty space is left when
    // there is no error.
    errorGap_ = new QWidget(content);
    errorGap_->setFixedHeight(8);
    column->addWidget(errorGap_);
    errorLabel_ = makeLabel(QString(), AppTheme::TextRole::BodyMedium, content, AppTheme::error);
    errorLabel_->setObjectName(QStringLiteral("labelError"));
    errorLabel_->setWordWrap(true);
    errorLabel_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    column->addWidget(errorLabel_);
    column->addSpacing(12);

    // The stack keeps the hint, the spinner page and the failure note as fixed pages. A PDF view
    // is added by showDocument and removed by rebuildPreview for each build.
    preview_ = new QStackedWidget(content);
    preview_->setObjectName(QStringLiteral("labelPreview"));
    hint_ = centredNote(previewHintText, preview_);
    hint_->setObjectName(QStringLiteral("labelPreviewHint"));
    // The spinner has a page of its own; isPreviewBuilding and rebuildPreview reach that page as
    // the spinner's parent.
    auto* buildingPage = new QWidget(preview_);
    auto* buildingColumn = new QVBoxLayout(buildingPage);
    building_ = new ProgressSpinner(36, buildingPage);
    buildingColumn->addWidget(building_, 0, Qt::AlignCenter);
    buildFailure_ = centredNote(QString(), preview_);
    buildFailure_->setObjectName(QStringLiteral("labelPreviewFailure"));
    AppTheme::setTextColor(buildFailure_, AppTheme::error);
    for (QWidget* page :
         {static_cast<QWidget*>(hint_), buildingPage, static_cast<QWidget*>(buildFailure_)}) {
        preview_->addWidget(page);
    }
    column->addWidget(preview_, 1);
    contentLayout()->addWidget(content);

    close_ = addButton(QStringLiteral("إغلاق"), AppTheme::ButtonKind::Text);
    close_->setObjectName(QStringLiteral("labelClose"));
    print_ =
        addButton(QStringLiteral("طباعة"), AppTheme::ButtonKind::Filled, QStringLiteral("print"));
    print_->setObjectName(QStringLiteral("labelPrint"));
    for (QPushButton* button : {close_, print_}) {
        button->setAutoDefault(false);
    }
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    // The click repeats the enabled-state conditions, so a click never starts a print without
    // valid options or while a print is running.
    connect(print_, &QPushButton::clicked, this, [this] {
        if (const auto opts = options(); opts && !printing_) {
            fireAndForget(printLabels(*opts));
        }
    });

    // The same steps as any later change set up the first state: no error, controls in step, and
    // the first preview started.
    setErrorText(std::nullopt);
    updateControls();
    rebuildPreview();
}

BarcodeLabelDialog::~BarcodeLabelDialog() = default;

std::optional<BarcodeLabelOptions> BarcodeLabelDialog::optionsFrom(BarcodeLabelFormat format,
                                                                   const QString& copiesText,
                                                                   bool showName, bool showPrice) {
    // Digits only, after trimming; signs, decimal points and inner blanks fail, so "+5", "5.0" and
    // "5 0" all give nothing.
    static const QRegularExpression wholeNumber(QStringLiteral("^[0-9]+$"));
    const QString copies = trimText(copiesText);
    if (!wholeNumber.match(copies).hasMatch()) {
        return std::nullopt;
    }
    // Leading zeros do not change the number ("0007" is 7). The rest is read only when it is
    // short enough to be in range, so that no length of text can overflow.
    qsizetype first = 0;
    // "0007" stops at index 3 and leaves "7"; "000" stops at the last character, so "0" remains
    // and fails the lower bound below.
    while (first < copies.size() - 1 && copies.at(first) == u'0') {
        ++first;
    }
    const QStringView digits = QStringView(copies).sliced(first);
    // Four or more significant digits mean at least 1000 and are turned down before toInt, so a
    // string of any length never reaches the conversion.
    if (digits.size() > 3) {
        return std::nullopt;
    }
    const int count = digits.toInt();
    // Only counts from 1 to BarcodeLabelPrinter::maxCopies pass; "0" and "00" fail here as below
    // 1.
    if (count < 1 || count > BarcodeLabelPrinter::maxCopies) {
        return std::nullopt;
    }
    return BarcodeLabelOptions{format, count, showName, showPrice};
}

std::optional<BarcodeLabelOptions> BarcodeLabelDialog::options() const {
    return optionsFrom(format_, copiesField_->text(), showName_, showPrice_);
}

QPageLayout BarcodeLabelDialog::previewFormat(BarcodeLabelFormat format) {
    return BarcodeLabelPrinter::printPageLayout(format);
}

// Rethrowing the pointer lets the catch clauses inspect its type. They are tried in order, so the
// first listed type that matches decides the text; anything else gets a fixed generic message.
QString BarcodeLabelDialog::failureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const FormatException& e) {
        return QStringLiteral("FormatException: ") + e.message();
    } catch (const FileSystemException& e) {
        // The path runs left to right inside the Arabic message.
        const QString path = e.path().isEmpty() ? QString() : leftToRightIsolate(e.path());
        QString text = QStringLiteral("FileSystemException: ") + e.message() +
                       QStringLiteral(", path = '") + path + u'\'';
        // The OS error is added only when present, giving for example "..., path = '...' (OS
        // Error: ...)".
        if (e.osError()) {
            text += QStringLiteral(" (OS Error: ") + *e.osError() + u')';
        }
        return text;
    } catch (const LocalOperationException& e) {
        return e.message();
    } catch (const ApiException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("حدث خطأ غير متوقع.");
    }
}

// Setting the dropdown as well keeps it in step when the format is changed from code rather than
// by a choice.
void BarcodeLabelDialog::setFormat(BarcodeLabelFormat format) {
    format_ = format;
    formatDropdown_->setValue(int(format));
    setErrorText(std::nullopt);
    rebuildPreview();
}

bool BarcodeLabelDialog::isShowingHint() const {
    return preview_->currentWidget() == hint_;
}

bool BarcodeLabelDialog::isPreviewBuilding() const {
    // The spinner's page is its parent widget, and that is the page the stack switches to while a
    // build runs.
    return preview_->currentWidget() == building_->parentWidget();
}

QString BarcodeLabelDialog::previewFailure() const {
    // mid(1) drops the right-to-left mark that buildPreview puts first, so callers get the failure
    // text alone; any other page gives an empty string.
    return preview_->currentWidget() == buildFailure_ ? buildFailure_->text().mid(1) : QString();
}

// Derives the enabled and checked state of every control from printing_, the two show flags and
// options(), so it can safely follow any change.
void BarcodeLabelDialog::updateControls() {
    for (QWidget* control : std::initializer_list<QWidget*>{formatDropdown_, copiesField_,
                                                            nameChip_, priceChip_, close_}) {
        control->setEnabled(!printing_);
    }
    nameChip_->setChecked(showName_);
    priceChip_->setChecked(showPrice_);
    // Print also needs valid options, so an unreadable copies text greys it out.
    print_->setEnabled(!printing_ && options().has_value());
    if (printing_) {
        if (!printSpinner_) {
            // The print icon gives way to a small turning ring while the print flow runs.
            printSpinner_ = new ProgressSpinner(printSpinnerSize, print_);
            printSpinner_->setColor(AppTheme::onPrimary);
        }
        print_->setIcon(QIcon());
        // With a button 120 wide and 40 high, the spinner lands at x = 120 - 20 - 9 - 8 = 83 and y
        // = (40 - 18) / 2 = 11.
        const int side = print_->height();
        printSpinner_->move(print_->width() - side / 2 - printSpinnerSize / 2 - 8,
                            (side - printSpinnerSize) / 2);
        printSpinner_->show();
    } else {
        if (printSpinner_) {
            printSpinner_->hide();
        }
        // The icon is set again on every call while not printing, so it comes back once a print
        // ends.
        print_->setIcon(materialIcon(QStringLiteral("print"), 18, AppTheme::onPrimary));
    }
}

void BarcodeLabelDialog::setErrorText(std::optional<QString> text) {
    errorText_ = std::move(text);
    // A right-to-left mark first: a text that opens with a Latin word still starts at the
    // right edge and reads in the dialog's direction.
    errorLabel_->setText(errorText_ ? QChar(0x200F) + *errorText_ : QString());
    errorLabel_->setVisible(errorText_.has_value());
    errorGap_->setVisible(errorText_.has_value());
}

void BarcodeLabelDialog::rebuildPreview() {
    // Controls come first, so the print button reflects the new options even when the build is
    // skipped below.
    updateControls();
    const std::optional<BarcodeLabelOptions> wanted = options();
    // Typing " 5" after "5" asks for the same document: the one shown or building stays.
    if (wanted && wanted == shownOptions_ && !isShowingHint()) {
        return;
    }
    // The counter marks this request as the latest; any build still running with an older number
    // throws away its outcome.
    const quint64 generation = ++generation_;
    shownOptions_ = wanted;
    // The view lets go of the document before it is scheduled for deletion, and all three objects
    // are freed through deleteLater once control returns to the event loop.
    if (pdfView_) {
        pdfView_->setDocument(nullptr);
        preview_->removeWidget(pdfView_);
        pdfView_->deleteLater();
        pdfView_ = nullptr;
    }
    if (document_) {
        document_->deleteLater();
        document_ = nullptr;
    }
    if (buffer_) {
        buffer_->deleteLater();
        buffer_ = nullptr;
    }
    // For invalid copies text, the hint shows and no build starts, yet the generation has already
    // advanced, which cancels any build in flight.
    if (!wanted) {
        preview_->setCurrentWidget(hint_);
        return;
    }
    preview_->setCurrentWidget(building_->parentWidget());
    // The coroutine's outcome reaches the screen only through showDocument or the failure page.
    fireAndForget(buildPreview(generation, *wanted));
}

QCoro::Task<void> BarcodeLabelDialog::buildPreview(quint64 generation,
                                                   BarcodeLabelOptions options) {
    // The build starts from the event loop, never inside the key press that asked for it, and
    // not at all when a newer change came meanwhile.
    co_await guarded(this, QCoro::sleepFor(std::chrono::milliseconds(0)));
    if (generation != generation_) {
        co_return;
    }
    // The dialog shows a failure in its own words.
    const ResultOrFailure<QByteArray> pdf =
        co_await guarded(this, resultOrFailure(BarcodeLabelPrinter::buildPdf(product_, options)));
    // A newer build owns the preview: this one's document is dropped unseen.
    if (generation != generation_) {
        co_return;
    }
    if (pdf.result) {
        showDocument(*pdf.result, options);
    } else {
        buildFailure_->setText(QChar(0x200F) + failureText(pdf.failure));
        preview_->setCurrentWidget(buildFailure_);
    }
    // Emitted after either outcome, but not for superseded builds, which return before this point.
    emit previewShown();
}

void BarcodeLabelDialog::showDocument(const QByteArray& pdf, BarcodeLabelOptions) {
    // A new document each time, over a buffer that lives as long as it does.
    auto* buffer = new QBuffer(this);
    buffer->setData(pdf);
    // The buffer must be open for reading before QPdfDocument::load reads from it.
    buffer->open(QIODevice::ReadOnly);
    auto* document = new QPdfDocument(this);
    document->load(buffer);
    buffer_ = buffer;
    document_ = document;
    // A new view too: a view keeps the pictures of the pages it showed before.
    pdfView_ = new QPdfView(preview_);
    pdfView_->setObjectName(QStringLiteral("labelPdfView"));
    pdfView_->setPageMode(QPdfView::PageMode::MultiPage);
    pdfView_->setZoomMode(QPdfView::ZoomMode::FitInView);
    pdfView_->setPageSpacing(12);
    pdfView_->setDocumentMargins(QMargins(12, 12, 12, 12));
    // The pages read left to right whatever the dialog's direction.
    pdfView_->setLayoutDirection(Qt::LeftToRight);
    pdfView_->setStyleSheet(QStringLiteral("QPdfView { background: %1; border: none; }")
                                .arg(AppTheme::tableHeading.name()));
    pdfView_->setDocument(document);
    preview_->addWidget(pdfView_);
    preview_->setCurrentWidget(pdfView_);
}

QCoro::Task<void> BarcodeLabelDialog::printLabels(BarcodeLabelOptions options) {
    // printing_ is set before the await, so updateControls disables the controls and the print
    // button until the flow ends, which blocks a second print.
    printing_ = true;
    setErrorText(std::nullopt);
    updateControls();
    // Dismissed meanwhile: the flow runs to its end and its failure is shown nowhere.
    const std::optional<std::exception_ptr> failure =
        co_await guarded(this, failureOf(BarcodeLabelPrinter::print(product_, options)));
    if (failure) {
        // Only a failure reaches the error line; after a successful print it stays empty, as it
        // was cleared above.
        setErrorText(failureText(*failure));
    }
    // Reset in both outcomes so the controls come back.
    printing_ = false;
    updateControls();
}
