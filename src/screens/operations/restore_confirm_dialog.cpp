/*
 * Builds the typed confirmation of a safe restore: the chosen backup's name in bold, an
 * explanation in muted text, a field for the confirmation word, and the cancel and start buttons.
 * The start button's enabled state follows each text change through confirms. A click on it checks
 * the field again before offering the backup, so the backup is offered only when the trimmed text
 * equals the word exactly. Whenever the dialog finishes, by any route, the field is emptied.
 */
#include "screens/operations/restore_confirm_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/text.h"
#include "widgets/app_ui.h"

const QString RestoreConfirmDialog::confirmationWord = QStringLiteral("استعادة");

// Compares only after trimText, so the word with spaces or a line break around it passes. Empty
// text, a partial word or the word with an extra letter fails.
bool RestoreConfirmDialog::confirms(const QString& typed) {
    return trimText(typed) == confirmationWord;
}

RestoreConfirmDialog::RestoreConfirmDialog(const BackupFile& backup, QWidget* parent)
    : FormDialog(parent), backup_(backup) {
    const QString& fileName = backup.fileName;
    setObjectName(QStringLiteral("restoreConfirmDialog"));
    // A stray click beside the dialog must not end it, so the decision is left to the two buttons.
    setDismissOnOutsideClick(false);
    setIcon(QStringLiteral("warning"), AppTheme::deepOrange700);
    setTitle(QStringLiteral("تأكيد الاستعادة الآمنة"));

    auto* box = new QWidget(this);
    box->setFixedWidth(560);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* chosen = new QHBoxLayout();
    chosen->setSpacing(4);
    chosen->addWidget(
        makeLabel(QStringLiteral("النسخة المحددة: "), AppTheme::TextRole::BodyLarge, box));
    QLabel* name = makeLabel(QString(), AppTheme::TextRole::BodyLarge, box);
    QFont bold = name->font();
    bold.setWeight(QFont::Bold);
    name->setFont(bold);
    name->setObjectName(QStringLiteral("restoreConfirmFileName"));
    // Isolated left to right, so the file name's Latin letters and digits keep their order inside
    // the right-to-left line.
    name->setText(leftToRightIsolate(fileName));
    chosen->addWidget(name, 1);
    column->addLayout(chosen);
    QLabel* explanation = makeLabel(
        QStringLiteral("يجب إغلاق جميع الصناديق. سينشئ النظام نسخة جديدة قبل الاستعادة، ويفحص "
                       "الملف في قاعدة مؤقتة، ثم يعيد تشغيل خدمة الخادم. عند الفشل يحاول الرجوع "
                       "تلقائيًا."),
        AppTheme::TextRole::BodyMedium, box, AppTheme::mutedText);
    explanation->setWordWrap(true);
    column->addWidget(explanation);
    field_ = new AppTextField(QStringLiteral("اكتب كلمة «استعادة» للتأكيد"), box);
    field_->setObjectName(QStringLiteral("restoreConfirmField"));
    column->addWidget(field_);
    contentLayout()->addWidget(box);

    cancel_ = addButton(QStringLiteral("إلغاء"));
    start_ = addButton(QStringLiteral("ابدأ الاستعادة"), AppTheme::ButtonKind::Filled,
                       QStringLiteral("restore"));
    start_->setObjectName(QStringLiteral("restoreConfirmStart"));
    start_->setStyleSheet(QStringLiteral("QPushButton { background: %1; border-color: %1; "
                                         "color: white; } QPushButton:disabled { "
                                         "background: rgba(230,74,25,0.35); "
                                         "border-color: transparent; }")
                              .arg(AppTheme::deepOrange700.name()));
    // Enter must not start a restore: neither button is a default one.
    for (QPushButton* button : {cancel_, start_}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    // Starts disabled because the field starts empty, which confirms rejects. After this, only
    // textChanged changes the state.
    start_->setEnabled(false);
    connect(field_, &AppTextField::textChanged, this,
            [this](const QString& text) { start_->setEnabled(confirms(text)); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(start_, &QPushButton::clicked, this, [this] {
        // The word is checked again at click time rather than relying on the enabled state, so
        // offer is reached only while the field still confirms.
        if (confirms(field_->text())) {
            offer(backup_);
        }
    });
    // The typed word does not outlive the dialog.
    connect(this, &QDialog::finished, this, [this] { field_->setText(QString()); });
}
