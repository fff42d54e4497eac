#pragma once

#include "widgets/app_card.h"

#include <QPointer>
#include <QString>

class QLabel;
class QVBoxLayout;

// A titled light card around one section of a page.
class AppSectionCard : public AppCard {
    Q_OBJECT

public:
    AppSectionCard(const QString& title, const QString& subtitle, QWidget* child = nullptr,
                   QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    QString title() const;
    QString subtitle() const;

    // Replaces the section's content; the card takes ownership.
    void setChild(QWidget* child);
    QWidget* child() const { return child_; }

private:
    QLabel* titleLabel_ = nullptr;
    QLabel* subtitleLabel_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QPointer<QWidget> child_;
};
