/*
 * Shows the outcome of analysing a scale barcode: a coloured icon and a title chosen by whether
 * the resolution matched, plus a selectable body built by the static bodyText. For a match, the
 * body gives the product, PLU, quantity, embedded total and profile one per line. For no match, it
 * shows the resolution's own message or a fixed fallback.
 */
#include "screens/catalogue/barcode_test_result_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QStringList>

#include "core/number_text.h"
#include "widgets/app_ui.h"

namespace {

const QColor matchedColor = QColor::fromRgb(0x2E, 0x7D, 0x32);
const QColor unmatchedColor = QColor::fromRgb(0xEF, 0x6C, 0x00);

// Formats a present value with the given formatter and gives "-" when it is absent, so a missing
// total or quantity shows as a dash.
QString figureOrDash(const std::optional<double>& value, QString (*format)(double)) {
    return value ? format(*value) : QStringLiteral("-");
}

}  // namespace

QString BarcodeTestResultDialog::bodyText(const ScaleBarcodeResolution& resolution,
                                          const ScaleBarcodeProfile& profile) {
    if (!resolution.matched) {
        return resolution.message.value_or(QStringLiteral("لا يطابق هذا الباركود إعداد الملف."));
    }
    const std::optional<Product>& product = resolution.product;
    QString quantity =
        QStringLiteral("القيمة: ") + figureOrDash(resolution.quantity, formatThreeDecimals);
    if (product) {
        // The unit name is added only when there is a product, even if the quantity is a dash.
        quantity += u' ' + product->unitName;
    }
    // One line per part, joined with newlines. A missing product or PLU shows "-", and the
    // resolution's profile name wins over the name of the profile passed in.
    return QStringList{
        QStringLiteral("المنتج: ") + (product ? product->name : QStringLiteral("-")),
        QStringLiteral("PLU: ") + resolution.plu.value_or(QStringLiteral("-")),
        quantity,
        // Without a total the line still names the currency: "- دج".
        QStringLiteral("الإجمالي المضمن: ") +
            figureOrDash(resolution.embeddedTotal, formatTwoDecimals) + QStringLiteral(" دج"),
        QStringLiteral("الملف: ") + resolution.profileName.value_or(profile.name),
    }
        .join(u'\n');
}

BarcodeTestResultDialog::BarcodeTestResultDialog(const ScaleBarcodeResolution& resolution,
                                                 const ScaleBarcodeProfile& profile,
                                                 QWidget* parent)
    : AppDialog(parent) {
    setObjectName(QStringLiteral("barcodeTestResultDialog"));
    if (resolution.matched) {
        setIcon(QStringLiteral("check_circle"), matchedColor);
        setTitle(QStringLiteral("تم التعرف على الباركود"));
    } else {
        setIcon(QStringLiteral("error"), unmatchedColor);
        setTitle(QStringLiteral("لم تتم المطابقة"));
    }
    body_ = makeLabel(bodyText(resolution, profile), AppTheme::TextRole::BodyLarge, this);
    body_->setObjectName(QStringLiteral("testResultBody"));
    body_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body_->setWordWrap(true);
    // Each line takes its direction from its first letter: the "PLU" line would start at the
    // left of the Arabic ones.
    body_->setAlignment(Qt::AlignTop | Qt::AlignAbsolute |
                        (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft));
    body_->setMinimumWidth(360);
    contentLayout()->addWidget(body_);
    close_ = addButton(QStringLiteral("إغلاق"), AppTheme::ButtonKind::Filled);
    close_->setObjectName(QStringLiteral("testResultClose"));
    close_->setAutoDefault(false);
    // Closing accepts rather than rejects, since the dialog has no other outcome.
    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
}
