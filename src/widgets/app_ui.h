#pragma once

// The shared toolkit of every page: cards, page header, statistic card, empty state, pill,
// buttons, and the dialog, notice, field, label and layout classes included below.

#include "theme/app_icons.h"
#include "theme/app_paint.h"
#include "theme/app_theme.h"
#include "widgets/app_dialog.h"
#include "widgets/app_notice.h"
#include "widgets/app_text_field.h"
#include "widgets/elided_label.h"
#include "widgets/flow_layout.h"
#include "widgets/number_input.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <optional>

class QFrame;
class QLabel;
class QToolButton;
class QVBoxLayout;

// A chip: a push button of its own class, so that screen readers get the client's interface
// for it (a check box when checkable, acting at once on press and toggle; AppAccessibility).
class ChipButton : public QPushButton {
    Q_OBJECT

public:
    using QPushButton::QPushButton;
};

// A push button of the given kind, with an optional Material icon in the kind's colour; a
// chip is a ChipButton.
QPushButton* makeButton(AppTheme::ButtonKind kind, const QString& text,
                        const QString& iconName = QString(), QWidget* parent = nullptr);
// A round icon-only button; the tool tip doubles as its accessible name.
QToolButton* makeIconButton(const QString& iconName, const QString& toolTip,
                            QWidget* parent = nullptr);
// A 1-wide horizontal rule in the soft outline colour.
QFrame* makeDivider(QWidget* parent = nullptr);
// A plain-text label in a text role (server and user text never renders as markup).
QLabel* makeLabel(const QString& text, AppTheme::TextRole role, QWidget* parent = nullptr,
                  const QColor& color = QColor());

// A light rounded card that paints its own soft shadow inside its bounds: its contents margins
// start with AppPaint::cardShadowMargins(), so the visible card is inset by that much.
class AppCard : public QWidget {
    Q_OBJECT

public:
    explicit AppCard(QWidget* parent = nullptr);

    // The visible card, without the room left for the shadow.
    QRectF cardRect() const;

    void setPadding(const QMargins& padding);
    QMargins padding() const { return padding_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Draws the card itself; the shadow is already painted.
    virtual void paintCard(QPainter& painter, const QRectF& card);
    virtual AppPaint::Shadow shadow() const;
    virtual qreal radius() const { return AppTheme::cardRadius; }

private:
    QMargins padding_;
};

// The dark header at the top of a page: icon tile, title and subtitle, and the page's actions,
// beside the title from an inner width of 700 and under it below that.
class AppPageHeader : public AppCard {
    Q_OBJECT

public:
    static constexpr int rowBreakpoint = 700;
    static constexpr int innerMargin = 22;
    static constexpr int actionGap = 18;
    static constexpr int actionSpacing = 10;

    AppPageHeader(const QString& title, const QString& subtitle, const QString& iconName,
                  const QList<QWidget*>& actions = {}, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSubtitle(const QString& subtitle);
    void setIcon(const QString& iconName);
    QString title() const;
    QString subtitle() const;
    // One low line where the height is scarce (the sale page on a till screen): a smaller tile
    // and title, the subtitle left out (it stays the header's description).
    void setCompact(bool compact);
    bool isCompact() const { return compact_; }

    // Replaces the actions; the header takes ownership and styles their buttons for its dark
    // background.
    void setActions(const QList<QWidget*>& actions);
    QList<QWidget*> actions() const;

    QWidget* lead() const { return lead_; }
    QWidget* actionsArea() const { return actionsArea_; }

    // The width the arrangement is chosen by: the card's width less the inner margins.
    int innerWidth() const;
    static int widthForInnerWidth(int innerWidth);
    // Whether the actions stand beside the lead at the current width.
    bool isRowArrangement() const;

protected:
    void paintCard(QPainter& painter, const QRectF& card) override;
    AppPaint::Shadow shadow() const override;
    qreal radius() const override { return AppTheme::headerRadius; }

private:
    QWidget* lead_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLabel* subtitleLabel_ = nullptr;
    QWidget* tile_ = nullptr;
    QWidget* actionsArea_ = nullptr;
    FlowLayout* actionsLayout_ = nullptr;
    QList<QPointer<QWidget>> actions_;
    bool compact_ = false;
};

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

// A card with one figure: the value, its label, an icon and an optional caption, marked in an
// accent colour (the primary green when none is given).
//
// Two arrangements: the figure over its label (ValueFirst, the till's and the import's cards),
// or a grey label over the figure in large bold type of the accent colour and a caption of at
// most two lines (LabelFirst, the back-office metric cards, which MetricCardGrid lays out).
class AppStatCard : public AppCard {
    Q_OBJECT

public:
    enum class Arrangement { ValueFirst, LabelFirst };

    AppStatCard(const QString& label, const QString& value, const QString& iconName,
                const std::optional<QString>& caption = std::nullopt,
                const std::optional<QColor>& accent = std::nullopt, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setValue(const QString& value);
    void setCaption(const std::optional<QString>& caption);
    void setAccent(const std::optional<QColor>& accent);
    void setIcon(const QString& iconName);
    void setArrangement(Arrangement arrangement);
    Arrangement arrangement() const { return arrangement_; }
    // A light tint of the accent over the whole card.
    void setTinted(bool tinted);
    bool isTinted() const { return tinted_; }

    QString label() const;
    QString value() const;
    std::optional<QString> caption() const { return caption_; }
    QColor accent() const { return accent_; }

    ElidedLabel* valueLabel() const { return valueLabel_; }
    QLabel* captionLabel() const { return captionLabel_; }

protected:
    void paintCard(QPainter& painter, const QRectF& card) override;

private:
    void updateAccent();
    void updateAccessibility();

    QString iconName_;
    std::optional<QString> caption_;
    QColor accent_;
    Arrangement arrangement_ = Arrangement::ValueFirst;
    bool tinted_ = false;
    QWidget* tile_ = nullptr;
    QVBoxLayout* texts_ = nullptr;
    ElidedLabel* valueLabel_ = nullptr;
    QLabel* labelLabel_ = nullptr;
    QLabel* captionLabel_ = nullptr;
};

// The placeholder where a list is empty: an icon tile, a title and a message, centred.
class AppEmptyState : public QWidget {
    Q_OBJECT

public:
    AppEmptyState(const QString& iconName, const QString& title, const QString& message,
                  QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setMessage(const QString& message);
    void setIcon(const QString& iconName);
    QString title() const;
    QString message() const;

private:
    QWidget* tile_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QLabel* messageLabel_ = nullptr;
};

// A small fully rounded label in one colour on a 10 % tint of it: the text, after an icon
// when it has one.
class TintedPill : public QWidget {
public:
    TintedPill(QFont::Weight weight, QMargins padding, QWidget* parent = nullptr);

    void set(const QString& text, const QColor& color, const QString& iconName = {});
    QString text() const { return text_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int iconSide = 14;
    static constexpr int iconGap = 4;
    QMargins padding_;
    QString text_;
    QString iconName_;
    QColor color_;
};

// A small fully rounded pill for dark backgrounds: a gold icon, then the label in white.
class StatusPill : public QWidget {
    Q_OBJECT

public:
    StatusPill(const QString& label, const QString& iconName, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setIcon(const QString& iconName);
    QString label() const { return label_; }
    QString iconName() const { return iconName_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString label_;
    QString iconName_;
};
