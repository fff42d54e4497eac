/*
 * Builds the checkout form of a cart and turns its fields into a CheckoutPayment. The chosen
 * method in method_ decides which tender areas show and how cashPart, received, cardPart and
 * change are derived from the fields; refresh redraws every figure from those readings. Discount
 * edits and method changes go through syncTenderToPayableTotal, which writes proposed tender
 * amounts back into the fields before refreshing, while tender edits only refresh. submit checks
 * the readings and offers a payment; once holdPayment has stored a sent payment, the fields and
 * segments are disabled and submit offers that payment unchanged.
 */
#include "screens/till/payment_dialog.h"

#include "core/number_text.h"
#include "core/text.h"
#include "screens/till/checkout_style.h"
#include "widgets/app_ui.h"
#include "widgets/tinted_panel.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int paymentDialogWidth = 500;

// A field that does not read as a finite number counts as 0.
double readMoney(const QString& text) {
    // Example: "abc" or an empty field reads as 0, so a cleared discount means no discount rather
    // than an error.
    return roundMoney(parseNumber(text).value_or(0));
}

// A rounded box behind one figure of the dialog, tinted with `color`.
TintedPanel* figureBox(const QColor& color, double fill, double border, QWidget* parent) {
    auto* box = new TintedPanel(color, parent);
    box->setAlphas(fill, border);
    return box;
}

// The caption takes the row's stretch, so the value sits at the opposite end of the box.
QWidget* figureRow(QWidget* box, const QString& caption, QLabel* value, AppTheme::TextRole role) {
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(16, 9, 16, 9);
    row->setSpacing(12);
    row->addWidget(makeLabel(caption, role, box), 1);
    row->addWidget(value);
    return box;
}

AppTextField* moneyField(const QString& label, const QString& iconName, QWidget* parent) {
    auto* field = new AppTextField(label, parent);
    field->setLeadingIcon(iconName);
    field->setTrailingWidget(makeLabel(QStringLiteral("دج"), AppTheme::TextRole::BodyMedium,
                                       nullptr, AppTheme::mutedText));
    QLineEdit* editor = field->lineEdit();
    // Amounts read left to right inside the Arabic dialog.
    editor->setLayoutDirection(Qt::LeftToRight);
    editor->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return field;
}

}  // namespace

CheckoutPaymentDialog::CheckoutPaymentDialog(double subtotal, QWidget* parent)
    : FormDialog(parent), subtotal_(subtotal) {
    setObjectName(QStringLiteral("checkoutPaymentDialog"));
    setIcon(QStringLiteral("payments"));
    setTitle(QStringLiteral("تحصيل عملية البيع"));
    setDismissOnOutsideClick(false);
    card()->setFixedWidth(paymentDialogWidth);

    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("checkoutPaymentContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    contentLayout()->addWidget(content, 1);

    subtotalValue_ = makeLabel(QString(), AppTheme::TextRole::TitleLarge, content);
    subtotalValue_->setObjectName(QStringLiteral("checkoutSubtotal"));
    subtotalValue_->setFont(checkoutFont(AppTheme::TextRole::TitleMedium, 900, 18));
    column->addWidget(
        figureRow(figureBox(AppTheme::primary, 0.06, 0.14, content),
                  QStringLiteral("إجمالي السلة"), subtotalValue_, AppTheme::TextRole::BodyLarge));

    discountField_ =
        moneyField(QStringLiteral("الخصم على الفاتورة"), QStringLiteral("discount"), content);
    discountField_->setObjectName(QStringLiteral("checkoutDiscount"));
    discountField_->setHelperText(
        QStringLiteral("يُوزع الخصم محاسبيًا على بنود الفاتورة عند التقارير والمرتجعات."));
    discountField_->setText(QStringLiteral("0.00"));
    column->addWidget(discountField_);

    payableValue_ =
        makeLabel(QString(), AppTheme::TextRole::HeadlineSmall, content, AppTheme::primary);
    payableValue_->setObjectName(QStringLiteral("checkoutPayable"));
    column->addWidget(figureRow(figureBox(AppTheme::gold, 0.14, 0.5, content),
                                QStringLiteral("المبلغ المطلوب بعد الخصم"), payableValue_,
                                AppTheme::TextRole::TitleMedium));

    auto* segments = new QWidget(content);
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(0, 0, 0, 0);
    segmentRow->setSpacing(8);
    methods_ = new QButtonGroup(this);
    methods_->setExclusive(true);
    // The method ids double as the button ids in methods_, so button(method) and the id signals
    // speak in Method values.
    const struct {
        int method;
        QString text;
        QString icon;
        QString name;
    } segmentsTable[] = {
        {cashMethod, QStringLiteral("نقدي"), QStringLiteral("payments"),
         QStringLiteral("checkoutMethodCash")},
        {cardMethod, QStringLiteral("بطاقة"), QStringLiteral("credit_card"),
         QStringLiteral("checkoutMethodCard")},
        {mixedMethod, QStringLiteral("مختلط"), QStringLiteral("call_split"),
         QStringLiteral("checkoutMethodMixed")},
    };
    for (const auto& segment : segmentsTable) {
        QPushButton* button =
            makeButton(AppTheme::ButtonKind::Chip, segment.text, segment.icon, segments);
        button->setObjectName(segment.name);
        button->setCheckable(true);
        button->setMinimumHeight(40);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        methods_->addButton(button, segment.method);
        segmentRow->addWidget(button, 1);
    }
    // Checked before the idToggled connection exists, so this initial check does not run
    // selectMethod; it only matches the default method_.
    methods_->button(cashMethod)->setChecked(true);
    // Clicking the segment already chosen still runs selectMethod, which puts the proposed tender
    // back into the fields.
    connect(methods_, &QButtonGroup::idClicked, this, &CheckoutPaymentDialog::selectMethod);
    // A screen reader's toggle checks a segment without a click: it chooses all the same.
    connect(methods_, &QButtonGroup::idToggled, this, [this](int method, bool checked) {
        // selectMethod sets method_ before checking the button, so the toggle it causes fails this
        // test and does not re-enter; holdPayment relies on the same order.
        if (checked && method != method_) {
            selectMethod(method);
        }
    });
    column->addWidget(segments);

    // The cash part and the cash handed over stand side by side, each with its figure under it,
    // so that a till screen shows both and the change without scrolling.
    auto* tenders = new QHBoxLayout();
    tenders->setSpacing(12);
    cashPartArea_ = new QWidget(content);
    auto* cashPartColumn = new QVBoxLayout(cashPartArea_);
    cashPartColumn->setContentsMargins(0, 0, 0, 0);
    cashPartColumn->setSpacing(6);
    cashPartField_ =
        moneyField(QStringLiteral("الجزء النقدي"), QStringLiteral("payments"), cashPartArea_);
    cashPartField_->setObjectName(QStringLiteral("checkoutCashPart"));
    // Example: a subtotal of 100 presets 50.00, the even split that syncTenderToPayableTotal also
    // proposes for the mixed method.
    cashPartField_->setText(formatTwoDecimals(roundMoney(roundMoney(subtotal_) / 2)));
    cashPartColumn->addWidget(cashPartField_);
    cardPartLabel_ = makeLabel(QString(), AppTheme::TextRole::BodyMedium, cashPartArea_);
    cardPartLabel_->setObjectName(QStringLiteral("checkoutCardPart"));
    cardPartLabel_->setFont(checkoutFont(AppTheme::TextRole::BodyMedium, 600));
    cardPartLabel_->setWordWrap(true);
    cashPartColumn->addWidget(cardPartLabel_);
    cashPartColumn->addStretch(1);
    tenders->addWidget(cashPartArea_, 1);

    receivedArea_ = new QWidget(content);
    auto* receivedColumn = new QVBoxLayout(receivedArea_);
    receivedColumn->setContentsMargins(0, 0, 0, 0);
    receivedColumn->setSpacing(6);
    receivedField_ = moneyField(QStringLiteral("المبلغ النقدي المستلم"),
                                QStringLiteral("account_balance_wallet"), receivedArea_);
    receivedField_->setObjectName(QStringLiteral("checkoutReceived"));
    // With no discount this equals what the cash method proposes, so the default cash sale can be
    // confirmed with the exact amount and no change.
    receivedField_->setText(formatTwoDecimals(roundMoney(subtotal_)));
    receivedColumn->addWidget(receivedField_);
    auto* changeRow = new QHBoxLayout();
    changeRow->setSpacing(12);
    QLabel* changeCaption =
        makeLabel(QStringLiteral("الباقي للزبون"), AppTheme::TextRole::BodyLarge, receivedArea_);
    // Beside the cash part the column is narrow: a large change pushes its caption onto two
    // lines rather than past the column.
    changeCaption->setWordWrap(true);
    changeRow->addWidget(changeCaption, 1);
    changeValue_ =
        makeLabel(QString(), AppTheme::TextRole::TitleLarge, receivedArea_, checkoutSuccessGreen);
    changeValue_->setObjectName(QStringLiteral("checkoutChange"));
    changeValue_->setFont(checkoutFont(AppTheme::TextRole::TitleLarge, 900, 20));
    changeRow->addWidget(changeValue_);
    receivedColumn->addLayout(changeRow);
    receivedColumn->addStretch(1);
    tenders->addWidget(receivedArea_, 1);
    column->addLayout(tenders);

    cardNote_ = new QWidget(content);
    cardNote_->setObjectName(QStringLiteral("checkoutCardNote"));
    auto* cardNoteRow = new QHBoxLayout(cardNote_);
    cardNoteRow->setContentsMargins(0, 0, 0, 0);
    cardNoteRow->setSpacing(10);
    auto* checkIcon = new QLabel(cardNote_);
    checkIcon->setPixmap(materialPixmap(QStringLiteral("check_circle"), 22, AppTheme::primary));
    cardNoteRow->addWidget(checkIcon, 0, Qt::AlignTop);
    auto* cardNoteTexts = new QVBoxLayout();
    cardNoteTexts->setSpacing(4);
    auto* cardLine = makeLabel(QStringLiteral("سيُسجل المبلغ بعد الخصم كدفع بالبطاقة"),
                               AppTheme::TextRole::TitleSmall, cardNote_);
    cardLine->setWordWrap(true);
    cardNoteTexts->addWidget(cardLine);
    auto* cardHint = makeLabel(QStringLiteral("لن يضاف هذا المبلغ إلى النقد داخل الصندوق."),
                               AppTheme::TextRole::BodySmall, cardNote_);
    cardHint->setWordWrap(true);
    cardNoteTexts->addWidget(cardHint);
    cardNoteRow->addLayout(cardNoteTexts, 1);
    column->addWidget(cardNote_);

    heldNote_ = makeLabel(
        QStringLiteral("هذا البيع ينتظر رد الخادم: يُعاد كما أُرسل، بالدفع نفسه، ولا يُسجَّل مرتين."),
        AppTheme::TextRole::BodyMedium, content, AppTheme::primary);
    heldNote_->setObjectName(QStringLiteral("checkoutHeldNote"));
    heldNote_->setWordWrap(true);
    // Shown only by holdPayment.
    heldNote_->hide();
    column->addWidget(heldNote_);

    errorLabel_ = makeLabel(QString(), AppTheme::TextRole::BodyMedium, content, AppTheme::error);
    errorLabel_->setObjectName(QStringLiteral("checkoutError"));
    errorLabel_->setFont(checkoutFont(AppTheme::TextRole::BodyMedium, 600));
    errorLabel_->setWordWrap(true);
    column->addWidget(errorLabel_);
    column->addStretch(1);

    cancel_ = addButton(QStringLiteral("إلغاء"), AppTheme::ButtonKind::Text);
    cancel_->setObjectName(QStringLiteral("checkoutCancel"));
    confirm_ = addButton(QStringLiteral("تأكيد البيع"), AppTheme::ButtonKind::Filled,
                         QStringLiteral("check"));
    confirm_->setObjectName(QStringLiteral("checkoutConfirm"));
    // The sale may take the server's whole time to answer: say it is on its way.
    setSendingNote(confirm_, QStringLiteral("check"),
                   QStringLiteral("جارٍ تسجيل البيع لدى الخادم…"));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &CheckoutPaymentDialog::submit);

    // A discount edit changes the payable total, so the proposed tender is rewritten to match it,
    // replacing what was typed in the tender fields.
    connect(discountField_, &AppTextField::textEdited, this, [this] {
        setErrorText(QString());
        syncTenderToPayableTotal();
    });
    for (AppTextField* tender : {cashPartField_, receivedField_}) {
        // Tender edits only refresh the figures; the other tender field keeps its text.
        connect(tender, &AppTextField::textEdited, this, [this] {
            setErrorText(QString());
            refresh();
        });
    }
    // First fill of every figure; with the cash method the cash part area and the card note start
    // hidden.
    refresh();
    setInitialFocus(receivedField_);
}

double CheckoutPaymentDialog::subtotal() const {
    // subtotal_ stays unrounded and is rounded on each read, so every figure starts from the same
    // rounded subtotal.
    return roundMoney(subtotal_);
}

double CheckoutPaymentDialog::discountAmount() const {
    return readMoney(discountField_->text());
}

double CheckoutPaymentDialog::payableTotal() const {
    // Can be negative when the discount exceeds the subtotal, e.g. 100 less 120 gives -20;
    // shownPayable shows 0 and submit refuses it.
    return roundMoney(subtotal() - discountAmount());
}

double CheckoutPaymentDialog::shownPayable() const {
    return std::max(0.0, payableTotal());
}

double CheckoutPaymentDialog::cashPart() const {
    // Cash pays the whole shown payable, mixed pays what its field reads, and card pays nothing in
    // cash.
    switch (method_) {
        case cashMethod:
            return shownPayable();
        case mixedMethod:
            return readMoney(cashPartField_->text());
        default:
            return 0;
    }
}

double CheckoutPaymentDialog::received() const {
    // A card sale hands over no cash, whatever the hidden received field still holds.
    return method_ == cardMethod ? 0 : readMoney(receivedField_->text());
}

double CheckoutPaymentDialog::cardPart() const {
    // Example: a payable of 100 with a mixed cash part of 30 gives 70; the cash method gives 0 and
    // the card method the whole payable.
    return roundMoney(shownPayable() - cashPart());
}

double CheckoutPaymentDialog::change() const {
    // Example: 50 received against a cash part of 30 gives 20; a short tender gives a negative
    // change, which refresh shows as 0 and submit refuses.
    return roundMoney(received() - cashPart());
}

QPushButton* CheckoutPaymentDialog::methodButton(int method) const {
    return qobject_cast<QPushButton*>(methods_->button(method));
}

void CheckoutPaymentDialog::selectMethod(int method) {
    // Ids outside the three methods are ignored, leaving the method and the fields unchanged.
    if (method != cashMethod && method != cardMethod && method != mixedMethod) {
        return;
    }
    // Worked out before method_ changes, so it is true only on a switch into mixed from another
    // method, not when mixed is chosen again.
    const bool cashPartAppears = method == mixedMethod && method_ != mixedMethod;
    method_ = method;
    methods_->button(method)->setChecked(true);
    setInitialFocus(method_ == mixedMethod ? cashPartField_ : receivedField_);
    setErrorText(QString());
    // Every method change rewrites the proposed tender, so amounts typed under the previous method
    // are replaced.
    syncTenderToPayableTotal();
    if (cashPartAppears) {
        cashPartField_->setFocus(Qt::OtherFocusReason);
    }
}

void CheckoutPaymentDialog::syncTenderToPayableTotal() {
    const double payable = shownPayable();
    // Example: with a payable of 100 the cash method proposes 100.00 received, and the mixed
    // method 50.00 as cash part and 50.00 received; the card method leaves both fields as they
    // are, since they are hidden.
    if (method_ == cashMethod) {
        receivedField_->setText(formatTwoDecimals(payable));
    } else if (method_ == mixedMethod) {
        const QString half = formatTwoDecimals(roundMoney(payable / 2));
        cashPartField_->setText(half);
        receivedField_->setText(half);
    }
    refresh();
}

void CheckoutPaymentDialog::holdPayment(const CheckoutPayment& payment) {
    // A second hold is ignored, so the first sent payment stays the one offered.
    if (held_) {
        return;
    }
    held_ = payment;
    const QList<SalePaymentDraft>& parts = payment.payments;
    const auto cash = std::find_if(parts.cbegin(), parts.cend(), [](const SalePaymentDraft& part) {
        return part.method == SalePaymentMethod::cash;
    });
    // The method is inferred from the parts: more than one part is mixed, a single cash part is
    // cash, and a single non-cash part or an empty list is card.
    if (parts.size() > 1) {
        method_ = mixedMethod;
    } else {
        method_ = cash == parts.cend() ? cardMethod : cashMethod;
    }
    // method_ is set first, so the idToggled handler skips selectMethod, whose tender proposal
    // would overwrite the values about to be shown.
    methods_->button(method_)->setChecked(true);
    // What the cashier typed stays as typed where it reads as the value sent.
    const auto show = [](AppTextField* field, double value) {
        // Example: a received field holding "50" for a sent 50.00 keeps its "50"; only a reading
        // that differs is replaced with two decimals.
        if (readMoney(field->text()) != roundMoney(value)) {
            field->setText(formatTwoDecimals(value));
        }
    };
    show(discountField_, payment.discountAmount);
    // The cash part field is filled only for a mixed payment that has a cash part.
    if (method_ == mixedMethod && cash != parts.cend()) {
        show(cashPartField_, cash->amount);
    }
    show(receivedField_, payment.cashReceived);
    // Disabling every segment and field keeps the shown payment equal to the stored one that
    // submit offers.
    for (QAbstractButton* button : methods_->buttons()) {
        button->setEnabled(false);
    }
    for (AppTextField* field : {discountField_, cashPartField_, receivedField_}) {
        field->setEnabled(false);
    }
    heldNote_->show();
    setErrorText(QString());
    setInitialFocus(confirm_);
    refresh();
}

void CheckoutPaymentDialog::submit() {
    // A held payment is offered as stored, without the checks below.
    if (held_) {
        offer(*held_);
        return;
    }
    const double subtotalAmount = subtotal();
    const double discount = discountAmount();
    if (discount < 0) {
        setErrorText(QStringLiteral("قيمة الخصم لا يمكن أن تكون سالبة."));
        return;
    }
    // Example: a discount of 100 on a subtotal of 100 is refused, so the payable below is above 0;
    // a zero subtotal refuses even a zero discount.
    if (discount >= subtotalAmount) {
        setErrorText(QStringLiteral("يجب أن يكون الخصم أقل من إجمالي السلة."));
        return;
    }
    const double payable = roundMoney(subtotalAmount - discount);
    const double cash = cashPart();
    const double handed = received();
    // The cash part must lie strictly between 0 and the payable, since either end leaves one of
    // the two payments empty: 30 of 100 passes, 0 or 100 does not.
    if (method_ == mixedMethod && (cash <= 0 || cash >= payable)) {
        setErrorText(
            QStringLiteral("في الدفع المختلط يجب أن يكون الجزء النقدي بين 0 والإجمالي بعد الخصم."));
        return;
    }
    // For cash, the cash part is the whole payable, so the tender must cover it; for mixed, only
    // the cash part. Card skips the check since it takes no cash.
    if (method_ != cardMethod && handed < cash) {
        setErrorText(QStringLiteral("المبلغ المستلم أقل من الجزء النقدي المطلوب."));
        return;
    }
    CheckoutPayment payment;
    payment.discountAmount = discount;
    switch (method_) {
        case cashMethod:
            payment.payments = {{SalePaymentMethod::cash, payable}};
            payment.cashReceived = handed;
            break;
        case cardMethod:
            payment.payments = {{SalePaymentMethod::card, payable}};
            payment.cashReceived = 0;
            break;
        default:
            // Example: a payable of 100 with a cash part of 30 sends cash 30 and card 70, and
            // cashReceived keeps the whole amount handed over, change included.
            payment.payments = {{SalePaymentMethod::cash, cash},
                                {SalePaymentMethod::card, roundMoney(payable - cash)}};
            payment.cashReceived = handed;
            break;
    }
    offer(payment);
}

void CheckoutPaymentDialog::setErrorText(const QString& text) {
    // errorText_ is kept so that refresh can set the label's visibility from it again.
    errorText_ = text;
    errorLabel_->setText(text);
    errorLabel_->setVisible(!text.isEmpty());
    if (!text.isEmpty()) {
        bringIntoView(errorLabel_);
    }
}

void CheckoutPaymentDialog::refresh() {
    subtotalValue_->setText(formatMoney(subtotal()));
    const double payable = shownPayable();
    payableValue_->setText(formatMoney(payable));
    cashPartArea_->setVisible(method_ == mixedMethod);
    receivedArea_->setVisible(method_ != cardMethod);
    cardNote_->setVisible(method_ == cardMethod);
    // Clamped for display: a mixed cash part of 130 against a payable of 100 shows a card part of
    // 0, not -30.
    cardPartLabel_->setText(QStringLiteral("الجزء بالبطاقة: ") +
                            formatMoney(std::clamp(cardPart(), 0.0, payable)));
    changeValue_->setText(formatMoney(std::max(0.0, change())));
    errorLabel_->setVisible(!errorText_.isEmpty());
}

