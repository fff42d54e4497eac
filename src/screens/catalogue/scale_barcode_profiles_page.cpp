/*
 * Lists the controller's scale barcode profiles and starts their refresh, create, edit, test and
 * delete flows. Each profile gets a Row widget that holds a copy of its profile and calls the
 * page's coroutines with that copy. updateFromController reconciles the rows with the controller's
 * list by profile id: it reuses rows, creates rows for new ids, deletes rows for missing ids and
 * reorders the layout only when the order changed. Edits and deletions run through runChange with
 * change objects from the catalogue, and load failures are left for the controller to report.
 */
#include "screens/catalogue/scale_barcode_profiles_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/app_controller.h"
#include "app/catalogue_feature.h"
#include "changes/change_operation.h"
#include "core/guarded.h"
#include "core/text.h"
#include "screens/catalogue/barcode_test_input_dialog.h"
#include "screens/catalogue/barcode_test_result_dialog.h"
#include "screens/catalogue/scale_profile_dialog.h"
#include "widgets/app_ui.h"
#include "widgets/confirm_dialog.h"
#include "widgets/fire_and_forget.h"
#include "widgets/option_dropdown.h"
#include "widgets/status_switch.h"

// One profile's row, built once and updated in place.
class ScaleBarcodeProfilesPage::Row : public QWidget {
public:
    // Button lambdas read profile_ when clicked, so they act on the data from the latest set().
    // They capture the page by reference; rows live inside the page's own scroll widget.
    Row(ScaleBarcodeProfilesPage& page, const ScaleBarcodeProfile& profile, QWidget* parent)
        : QWidget(parent), profile_(profile) {
        // A profile with id 7 gives the object name profileRow7.
        setObjectName(QStringLiteral("profileRow%1").arg(profile.id));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* line = new QWidget(this);
        auto* row = new QHBoxLayout(line);
        row->setContentsMargins(16, 10, 16, 10);
        row->setSpacing(14);
        badge_ = new QLabel(line);
        // Fixed at 42 by 42; the stylesheet's 21px radius is half the side, which turns the badge
        // into a circle.
        badge_->setFixedSize(42, 42);
        badge_->setAlignment(Qt::AlignCenter);
        row->addWidget(badge_);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        title_ = new ElidedLabel(QString(), line);
        title_->setObjectName(QStringLiteral("profileTitle"));
        QFont bold = AppTheme::font(AppTheme::TextRole::TitleMedium);
        bold.setWeight(QFont::ExtraBold);
        title_->setFont(bold);
        subtitle_ = makeLabel(QString(), AppTheme::TextRole::BodyMedium, line, AppTheme::mutedText);
        subtitle_->setObjectName(QStringLiteral("profileSubtitle"));
        subtitle_->setWordWrap(true);
        texts->addWidget(title_);
        texts->addWidget(subtitle_);
        row->addLayout(texts, 1);
        test_ = makeIconButton(QStringLiteral("qr_code_scanner"), QStringLiteral("اختبار باركود"),
                               line);
        test_->setObjectName(QStringLiteral("profileTest"));
        edit_ = makeIconButton(QStringLiteral("edit"), QStringLiteral("تعديل"), line);
        edit_->setObjectName(QStringLiteral("profileEdit"));
        delete_ = makeIconButton(QStringLiteral("delete_outline"), QStringLiteral("حذف"), line);
        delete_->setObjectName(QStringLiteral("profileDelete"));
        for (QToolButton* button : {test_, edit_, delete_}) {
            row->addWidget(button);
        }
        connect(test_, &QToolButton::clicked, this,
                [&page, this] { fireAndForget(page.test(profile_)); });
        connect(edit_, &QToolButton::clicked, this,
                [&page, this] { fireAndForget(page.edit(profile_)); });
        connect(delete_, &QToolButton::clicked, this,
                [&page, this] { fireAndForget(page.remove(profile_)); });
        column->addWidget(line);
        divider_ = makeDivider(this);
        column->addWidget(divider_);
        set(profile, false, true);
    }

    void set(const ScaleBarcodeProfile& profile, bool busy, bool last) {
        profile_ = profile;
        title_->setText(profile.name);
        subtitle_->setText(ScaleBarcodeProfilesPage::rowSubtitle(profile));
        const QColor colour = AppTheme::primary;
        // An active profile gets a filled primary disc with an onPrimary icon; an inactive one
        // gets a primary outline ring with a primary icon.
        badge_->setPixmap(materialPixmap(QStringLiteral("scale"), 22,
                                         profile.isActive ? AppTheme::onPrimary : colour));
        badge_->setStyleSheet(
            profile.isActive
                ? QStringLiteral("background: %1; border-radius: 21px;").arg(colour.name())
                : QStringLiteral(
                      "background: transparent; border: 1.5px solid %1; border-radius: 21px;")
                      .arg(colour.name()));
        test_->setEnabled(!busy);
        edit_->setEnabled(!busy);
        // System templates can never be deleted from here, busy or not.
        delete_->setEnabled(!busy && !profile.isSystemTemplate);
        // Hidden on the last row so the card's edge is not doubled by a divider.
        divider_->setVisible(!last);
    }

    qint64 id() const { return profile_.id; }

private:
    ScaleBarcodeProfile profile_;
    QLabel* badge_ = nullptr;
    ElidedLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QToolButton* test_ = nullptr;
    QToolButton* edit_ = nullptr;
    QToolButton* delete_ = nullptr;
    QFrame* divider_ = nullptr;
};

ScaleBarcodeProfilesPage::ScaleBarcodeProfilesPage(AppController& controller, QWidget* parent)
    : BackOfficePage(controller, QStringLiteral("scaleBarcodeProfilesPage"),
                     {.margins = QMargins(16, 16, 16, 16), .spacing = 12}, parent) {
    refresh_ = makeButton(AppTheme::ButtonKind::Outlined, QStringLiteral("تحديث"),
                          QStringLiteral("refresh"));
    refresh_->setObjectName(QStringLiteral("profilesRefresh"));
    create_ =
        makeButton(AppTheme::ButtonKind::Filled, QStringLiteral("ملف جديد"), QStringLiteral("add"));
    create_->setObjectName(QStringLiteral("profilesNew"));
    connect(refresh_, &QPushButton::clicked, this, [this] { fireAndForget(load()); });
    connect(create_, &QPushButton::clicked, this, [this] { fireAndForget(edit()); });
    setHeader(
        QStringLiteral("موازين وباركودات الوزن"),
        QStringLiteral("اضبط ملفات EAN-13 وUPC وCode 128 واختبر كل ملف بملصق حقيقي قبل تفعيله."),
        QStringLiteral("scale"), {refresh_, create_});
    buildContent();
}

void ScaleBarcodeProfilesPage::buildContent() {
    auto* card = new AppCard(this);
    card->setObjectName(QStringLiteral("profilesCard"));
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(card->padding());
    body_ = new QStackedWidget(card);
    empty_ = new AppEmptyState(
        QStringLiteral("scale"), QStringLiteral("لا توجد ملفات باركود للميزان"),
        QStringLiteral("أضف ملفًا جديدًا أو حدّث الصفحة لعرض القوالب المتاحة."), body_);
    empty_->setObjectName(QStringLiteral("profilesEmpty"));
    // The scroll area's inner widget also becomes the parent of every Row created in
    // updateFromController.
    scroll_ = makePageScrollArea(body_);
    scroll_->setObjectName(QStringLiteral("profilesList"));
    auto* list = new QWidget;
    rows_ = new QVBoxLayout(list);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    // Rows are inserted at indexes before this stretch, so they pack at the top. For example, two
    // rows go to indexes 0 and 1 and the stretch moves to 2.
    rows_->addStretch(1);
    scroll_->setWidget(list);
    body_->addWidget(empty_);
    body_->addWidget(scroll_);
    cardColumn->addWidget(body_);
    column()->addWidget(card, 1);
}

ScaleBarcodeProfilesPage::~ScaleBarcodeProfilesPage() = default;

// Joins symbology label, prefix pattern, total length, value kind label and active state with
// bullets, then adds the built-in template mark for system templates.
QString ScaleBarcodeProfilesPage::rowSubtitle(const ScaleBarcodeProfile& profile) {
    QString text = label(profile.symbology) + QStringLiteral(" • بادئة ") + profile.prefixPattern +
                   QStringLiteral(" • طول ") + QString::number(profile.totalLength) +
                   QStringLiteral(" • ") + label(profile.valueKind) + QStringLiteral(" • ") +
                   (profile.isActive ? QStringLiteral("مفعّل") : QStringLiteral("غير مفعّل"));
    if (profile.isSystemTemplate) {
        text += QStringLiteral(" • قالب مدمج");
    }
    return text;
}

QString ScaleBarcodeProfilesPage::removalText(const QString& name) {
    return QStringLiteral("سيُحذف \"") + name +
           QStringLiteral("\" نهائيًا. لا يمكن الحذف إذا كان مرتبطًا بمنتج.");
}

bool ScaleBarcodeProfilesPage::isShowingEmptyState() const {
    return body_->currentWidget() == empty_;
}

QWidget* ScaleBarcodeProfilesPage::rowFor(qint64 id) const {
    // A linear scan of the rows in list order; the first row with the id wins.
    for (Row* row : rowList_) {
        if (row->id() == id) {
            return row;
        }
    }
    return nullptr;
}

QList<qint64> ScaleBarcodeProfilesPage::listedIds() const {
    QList<qint64> ids;
    for (Row* row : rowList_) {
        ids.push_back(row->id());
    }
    return ids;
}

void ScaleBarcodeProfilesPage::updateFromController() {
    const bool busy = controller_.busy();
    refresh_->setEnabled(!busy);
    create_->setEnabled(!busy);
    const QList<ScaleBarcodeProfile>& profiles = controller_.catalogue().scaleBarcodeProfiles();
    // Rows are kept by profile id and updated in place; only new ids get new rows.
    QList<Row*> ordered;
    // Starts as every current row; each one matched to a profile is removed, so whatever is left
    // belongs to ids no longer listed.
    QList<Row*> spare = rowList_;
    for (int i = 0; i < profiles.size(); ++i) {
        const ScaleBarcodeProfile& profile = profiles.at(i);
        Row* row = nullptr;
        // If the controller lists an id twice, the first match leaves spare, so the second
        // occurrence gets a fresh row.
        for (Row* candidate : spare) {
            if (candidate->id() == profile.id) {
                row = candidate;
                break;
            }
        }
        if (row) {
            spare.removeOne(row);
            row->set(profile, busy, i == profiles.size() - 1);
        } else {
            // Not yet in the layout. A new row is never in rowList_, so ordered differs from it
            // and the loop below inserts the row.
            row = new Row(*this, profile, scroll_->widget());
            row->set(profile, busy, i == profiles.size() - 1);
        }
        ordered.push_back(row);
    }
    for (Row* gone : spare) {
        // Deferred deletion; the assignment to rowList_ below drops the pointers.
        gone->deleteLater();
    }
    // Each row is taken out and put back at its index. For example, [A,B] becoming [B,A] moves B
    // to 0, then A to 1.
    if (ordered != rowList_) {
        for (int i = 0; i < ordered.size(); ++i) {
            rows_->removeWidget(ordered.at(i));
            rows_->insertWidget(i, ordered.at(i));
        }
    }
    rowList_ = ordered;
    // The empty state shows only when the controller lists no profiles.
    body_->setCurrentWidget(profiles.isEmpty() ? static_cast<QWidget*>(empty_) : scroll_);
}

QCoro::Task<void> ScaleBarcodeProfilesPage::load() {
    // A busy controller makes this return with nothing loaded and no retry; a later press or call
    // must load again.
    if (controller_.busy()) {
        co_return;
    }
    // The banner shows what the controller stored; a later call tries again.
    co_await succeeded(controller_.catalogue().loadScaleBarcodeProfiles());
}

QCoro::Task<void> ScaleBarcodeProfilesPage::edit(std::optional<ScaleBarcodeProfile> profile) {
    // A missing profile gives no id, which asks scaleProfileChange for a creation instead of an
    // update.
    const std::optional<qint64> id = profile ? std::optional(profile->id) : std::nullopt;
    auto saving =
        runChange(this, controller_, DialogSeam::make<ScaleProfileDialog>(profile, window()),
                  controller_.catalogue().scaleProfileChange(id));
    co_await std::move(saving);
}

QCoro::Task<void> ScaleBarcodeProfilesPage::remove(ScaleBarcodeProfile profile) {
    // Made apart from the wait: this compiler frees a braced temporary of an awaited
    // expression twice.
    QCoro::Task<bool> asking =
        askToConfirm(window(), {.objectName = QStringLiteral("profileDeleteConfirm"),
                                .icon = QStringLiteral("delete_outline"),
                                .title = QStringLiteral("حذف ملف باركود الميزان"),
                                .text = removalText(profile.name),
                                .textRole = AppTheme::TextRole::BodyLarge,
                                .textMinimumWidth = 360,
                                .cancelObjectName = QStringLiteral("profileDeleteCancel"),
                                .confirmText = QStringLiteral("حذف"),
                                .confirmObjectName = QStringLiteral("profileDeleteConfirmButton"),
                                .noDefaultButton = true});
    const bool confirmed = co_await guarded(this, std::move(asking));
    if (!confirmed) {
        co_return;
    }
    // The profile is moved in as the item to delete; it is not read after this point.
    auto deleting = runChange(this, controller_, std::move(profile),
                              controller_.catalogue().scaleProfileDeletion());
    co_await std::move(deleting);
}

QCoro::Task<void> ScaleBarcodeProfilesPage::test(ScaleBarcodeProfile profile) {
    // No code means the input dialog was dismissed, and the test stops there.
    const std::optional<QString> code =
        co_await guarded(this, askOnce<BarcodeTestInputDialog>(window()));
    if (!code) {
        co_return;
    }
    // A failure is the controller's, stored for the banner.
    const std::optional<ScaleBarcodeResolution> resolution = co_await guarded(
        this, orNothing(controller_.catalogue().testScaleBarcodeProfile(profile.id, *code)));
    // No resolution means the test produced none, so no result dialog opens.
    if (!resolution) {
        co_return;
    }
    auto showing =
        showOnce(DialogSeam::make<BarcodeTestResultDialog>(*resolution, profile, window()));
    co_await std::move(showing);
}
