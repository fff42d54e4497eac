/*
 * Builds a light card: a head with a gold bar beside a word-wrapped title and subtitle, and one
 * content widget below it in a single column. The content gets the column's spare height. setChild
 * swaps the content, deleting the old widget later. The title and subtitle also serve as the
 * card's accessible name and description.
 */
#include "widgets/app_section_card.h"

#include "widgets/app_factories.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The section card's gold bar, 4 by 44 with fully rounded ends.
class GoldBar : public QWidget {
public:
    explicit GoldBar(QWidget* parent) : QWidget(parent) {
        // A fixed size keeps the bar from stretching with a title that wraps to several lines.
        setFixedSize(4, 44);
        // Clicks on the bar fall through to the card beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(AppPaint::roundedRect(rect(), AppTheme::pillRadius), AppTheme::gold);
    }
};

}  // namespace

AppSectionCard::AppSectionCard(const QString& title, const QString& subtitle, QWidget* child,
                               QWidget* parent)
    : AppCard(parent) {
    column_ = new QVBoxLayout(this);
    column_->setSpacing(18);

    auto* head = new QHBoxLayout();
    head->setSpacing(12);
    // Top alignment keeps the bar level with the title when the texts grow taller than the bar.
    head->addWidget(new GoldBar(this), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    titleLabel_ = makeLabel(title, AppTheme::TextRole::TitleLarge, this);
    titleLabel_->setWordWrap(true);
    subtitleLabel_ = makeLabel(subtitle, AppTheme::TextRole::BodySmall, this);
    subtitleLabel_->setWordWrap(true);
    subtitleLabel_->setVisible(!subtitle.isEmpty());
    texts->addWidget(titleLabel_);
    texts->addWidget(subtitleLabel_);
    // The stretch keeps the title and subtitle at the top of the head.
    texts->addStretch(1);
    head->addLayout(texts, 1);
    column_->addLayout(head);

    setPadding(QMargins(20, 20, 20, 20));
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    setChild(child);
}

void AppSectionCard::setTitle(const QString& title) {
    titleLabel_->setText(title);
    setAccessibleName(title);
}

void AppSectionCard::setSubtitle(const QString& subtitle) {
    subtitleLabel_->setText(subtitle);
    subtitleLabel_->setVisible(!subtitle.isEmpty());
    setAccessibleDescription(subtitle);
}

QString AppSectionCard::title() const {
    return titleLabel_->text();
}

QString AppSectionCard::subtitle() const {
    return subtitleLabel_->text();
}

void AppSectionCard::setChild(QWidget* child) {
    // Setting the same widget again returns early; otherwise it would be deleted and added back.
    if (child_ == child) {
        return;
    }
    if (child_ != nullptr) {
        column_->removeWidget(child_);
        // deleteLater lets a caller still inside an event of the old widget finish before it goes.
        child_->deleteLater();
    }
    child_ = child;
    if (child != nullptr) {
        child->setParent(this);
        // Stretch 1 gives the content every pixel of height the head does not use.
        column_->addWidget(child, 1);
        child->show();
    }
}
