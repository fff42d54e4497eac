/*
 * Builds a dialog for one till's pairing code, stacked as a centred till label, the code in a
 * large selectable font and a wrapped hint, above a copy button and a done button. The code text
 * is read once here. The copy button writes that text to the system clipboard, and the done button
 * closes the dialog as accepted. The dialog exposes its code label and both buttons through
 * accessors.
 */
#include "screens/administration/pairing_code_dialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/app_ui.h"

PairingCodeDialog::PairingCodeDialog(const PairingCode& code, QWidget* parent) : AppDialog(parent) {
    setObjectName(QStringLiteral("pairingCodeDialog"));
    setIcon(QStringLiteral("link"));
    setTitle(QStringLiteral("رمز الاقتران لمرة واحدة"));
    setDismissOnOutsideClick(false);
    card()->setFixedWidth(440);
    contentLayout()->setSpacing(12);

    QLabel* till = makeLabel(QStringLiteral("الكاشير: ") + code.registerName,
                             AppTheme::TextRole::TitleSmall, this);
    till->setObjectName(QStringLiteral("pairingCodeTill"));
    till->setAlignment(Qt::AlignCenter);
    contentLayout()->addWidget(till);

    // The code uses a 38-pixel black-weight font with 6 pixels of absolute letter spacing, so its
    // characters stand clearly apart.
    code_ = makeLabel(code.code, AppTheme::TextRole::HeadlineLarge, this);
    code_->setObjectName(QStringLiteral("pairingCodeText"));
    QFont large = code_->font();
    large.setPixelSize(38);
    large.setWeight(QFont::Black);
    large.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    code_->setFont(large);
    // The label runs left to right even when the surrounding dialog is laid out right to left.
    code_->setLayoutDirection(Qt::LeftToRight);
    code_->setAlignment(Qt::AlignCenter);
    // The code can be selected with mouse or keyboard but not edited.
    code_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    contentLayout()->addWidget(code_);

    QLabel* hint = makeLabel(QStringLiteral("أدخل هذا الرمز على الجهاز الجديد خلال 10 دقائق. "
                                            "يصبح الرمز غير صالح مباشرة بعد استعماله."),
                             AppTheme::TextRole::BodyMedium, this, AppTheme::onSurfaceVariant);
    hint->setObjectName(QStringLiteral("pairingCodeHint"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    contentLayout()->addWidget(hint);

    copy_ = addButton(QStringLiteral("نسخ"), AppTheme::ButtonKind::Outlined,
                      QStringLiteral("content_copy"));
    copy_->setObjectName(QStringLiteral("pairingCodeCopy"));
    done_ = addButton(QStringLiteral("تم"), AppTheme::ButtonKind::Filled);
    done_->setObjectName(QStringLiteral("pairingCodeDone"));
    // The lambda keeps its own copy of the text, so a click does not depend on the PairingCode
    // passed to the constructor still existing.
    const QString text = code.code;
    connect(copy_, &QPushButton::clicked, this,
            [text] { QGuiApplication::clipboard()->setText(text); });
    // Done ends the dialog through QDialog::accept, so its result is Accepted.
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
}
