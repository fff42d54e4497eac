#pragma once

#include <qcoro/qcorotask.h>
#include <QPageLayout>
#include <QPointer>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

#include "models/product.h"
#include "services/barcode_label_printer.h"
#include "widgets/app_dialog.h"

class AppTextField;
class OptionDropdown;
class ProgressSpinner;
class QBuffer;
class QLabel;
class QPdfDocument;
class QPdfView;
class QPushButton;
class QStackedWidget;

// Prints barcode labels for one product: the format, the number of copies, whether the name and
// the price are printed, and a live preview of exactly the document that will be printed. It
// touches no server and no controller state. Shown with showOnce.
class BarcodeLabelDialog : public AppDialog {
    Q_OBJECT

public:
    static const QString previewHintText;  // "أدخل عدد نسخ صحيحًا لعرض المعاينة."

    explicit BarcodeLabelDialog(Product product, QWidget* parent = nullptr);
    ~BarcodeLabelDialog() override;

    // The options of the controls, or nothing while the copies text is not a whole number from
    // 1 to 500 (blanks around it allowed).
    static std::optional<BarcodeLabelOptions> optionsFrom(BarcodeLabelFormat format,
                                                          const QString& copiesText, bool showName,
                                                          bool showPrice);
    std::optional<BarcodeLabelOptions> options() const;
    // The page the preview shows: the print flow's page of the format.
    static QPageLayout previewFormat(BarcodeLabelFormat format);
    // A print failure as the error line shows it: "FormatException: ..." for the label's format
    // failures, "FileSystemException: ..., path = '...'" for a missing or unreadable font.
    static QString failureText(std::exception_ptr failure);

    // Prints with the options and waits for the print flow; a failure ends in the error line.
    QCoro::Task<void> printLabels(BarcodeLabelOptions options);

    // State, for the page's tests.
    const Product& product() const { return product_; }
    BarcodeLabelFormat format() const { return format_; }
    bool showName() const { return showName_; }
    bool showPrice() const { return showPrice_; }
    bool isPrinting() const { return printing_; }
    const std::optional<QString>& errorText() const { return errorText_; }
    void setFormat(BarcodeLabelFormat format);

    // The preview: the document shown (none while it builds, fails or shows the hint), the
    // options it was built for and how many builds were asked for (a build still waiting to
    // start when a newer one is asked for never starts).
    QPdfDocument* previewDocument() const { return document_; }
    std::optional<BarcodeLabelOptions> previewOptions() const { return shownOptions_; }
    quint64 previewBuildsStarted() const { return generation_; }
    bool isShowingHint() const;
    bool isPreviewBuilding() const;
    QString previewFailure() const;

    OptionDropdown* formatDropdown() const { return formatDropdown_; }
    AppTextField* copiesField() const { return copiesField_; }
    QPushButton* nameChip() const { return nameChip_; }
    QPushButton* priceChip() const { return priceChip_; }
    QLabel* errorLabel() const { return errorLabel_; }
    QPushButton* closeButton() const { return close_; }
    QPushButton* printButton() const { return print_; }

signals:
    // A preview build ended and its document (or its failure) is shown.
    void previewShown();

private:
    void updateControls();
    void setErrorText(std::optional<QString> text);
    // Starts the preview afresh for the present options.
    void rebuildPreview();
    QCoro::Task<void> buildPreview(quint64 generation, BarcodeLabelOptions options);
    void showDocument(const QByteArray& pdf, BarcodeLabelOptions options);

    Product product_;
    BarcodeLabelFormat format_ = BarcodeLabelFormat::thermal50x30;
    bool showName_ = true;
    bool showPrice_ = true;
    bool printing_ = false;
    std::optional<QString> errorText_;

    quint64 generation_ = 0;
    std::optional<BarcodeLabelOptions> shownOptions_;
    // The document and the buffer it reads from live together, replaced with every build.
    QPdfDocument* document_ = nullptr;
    QBuffer* buffer_ = nullptr;

    OptionDropdown* formatDropdown_ = nullptr;
    AppTextField* copiesField_ = nullptr;
    QPushButton* nameChip_ = nullptr;
    QPushButton* priceChip_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QWidget* errorGap_ = nullptr;
    QStackedWidget* preview_ = nullptr;
    QLabel* hint_ = nullptr;
    ProgressSpinner* building_ = nullptr;
    QLabel* buildFailure_ = nullptr;
    QPdfView* pdfView_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* print_ = nullptr;
    ProgressSpinner* printSpinner_ = nullptr;
};
