/*
 * A QComboBox painted as an outlined field, with its caption set into a gap in the top border. Its
 * entries are an optional none entry without data, then one entry per option with the option's id
 * as item data. An invalid QVariant therefore means no value everywhere an id is read. rebuild
 * refills the entries and setValue moves the selection, both under the rebuilding_ flag. Only an
 * activation outside that flag emits valueChosen. rebuild keeps the current value even when the
 * new options no longer list it.
 */
#include "widgets/option_dropdown.h"

#include "theme/app_icons.h"
#include "theme/app_paint.h"
#include "theme/app_theme.h"

#include <QAbstractItemView>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int labelPixelSize = 12;
constexpr int padding = 16;
constexpr int arrowSide = 22;
constexpr int labelInset = 16;
constexpr int dropdownNotchGap = 4;

QFont labelFont() {
    return AppTheme::font(labelPixelSize, QFont::DemiBold);
}

// Half the caption's line height. The field's border starts this far down, so the caption
// straddles its top edge.
int lift() {
    return QFontMetrics(labelFont()).height() / 2;
}

}  // namespace

const QString OptionDropdown::allText = QStringLiteral("الكل");

OptionDropdown::OptionDropdown(const QString& label, QWidget* parent)
    : QComboBox(parent), label_(label) {
    nameForReaders(label);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
    setFocusPolicy(Qt::StrongFocus);
    // Builds the none entry at once, so a new dropdown shows it selected before any options
    // arrive.
    rebuild({}, std::nullopt);
    connect(this, &QComboBox::activated, this, [this](int index) {
        // Activations that arrive while entries are being refilled or set are dropped, so only the
        // user's choice emits.
        if (!rebuilding_) {
            const QVariant data = itemData(index);
            // An entry without data, the none entry, reports nullopt.
            emit valueChosen(data.isValid() ? std::optional<qint64>(data.toLongLong())
                                            : std::nullopt);
        }
    });
}

void OptionDropdown::setLabel(const QString& label) {
    label_ = label;
    nameForReaders(label);
    update();
}

void OptionDropdown::nameForReaders(const QString& caption) {
    setAccessibleName(caption);
    // Qt's combo box gives a reader its shown entry as its name on Linux, where the caption
    // would come from a label beside it; the caption is painted here, so it goes as the
    // description, which every reader says after the value.
    setAccessibleDescription(caption);
}

void OptionDropdown::setNoneEntry(const std::optional<QString>& text) {
    noneEntry_ = text;
    // Rebuilding with the same options adds or removes the none entry while keeping the current
    // value.
    rebuild(options_, value());
}

void OptionDropdown::setOptions(const QList<DropdownOption>& options) {
    // Pages pass their options on every change of the controller: the same list again must not
    // refill the entries (which would also close the list the user has open).
    if (options == options_) {
        return;
    }
    rebuild(options, value());
}

QList<DropdownOption> OptionDropdown::options() const {
    return options_;
}

void OptionDropdown::setValue(const std::optional<qint64>& value) {
    // A value with no entry leaves the selection as it was. The flag keeps the move from reading
    // as a user choice.
    const int index = indexOfValue(value);
    if (index >= 0) {
        rebuilding_ = true;
        setCurrentIndex(index);
        rebuilding_ = false;
    }
}

std::optional<qint64> OptionDropdown::value() const {
    const QVariant data = currentData();
    return data.isValid() ? std::optional<qint64>(data.toLongLong()) : std::nullopt;
}

int OptionDropdown::indexOfValue(const std::optional<qint64>& value) const {
    for (int i = 0; i < count(); ++i) {
        const QVariant data = itemData(i);
        // nullopt matches the entry without data. A value matches the first entry whose id equals
        // it.
        if ((!value && !data.isValid()) ||
            (value && data.isValid() && data.toLongLong() == *value)) {
            return i;
        }
    }
    return -1;
}

void OptionDropdown::rebuild(const QList<DropdownOption>& options,
                             const std::optional<qint64>& keep) {
    // The label of a kept value that the new options no longer list.
    std::optional<QString> keptLabel;
    // For example, if id 7 is selected and the new options lack it, its current text is remembered
    // and re-added after the options with id 7, so the selection stays on 7.
    if (keep) {
        const bool listed = std::any_of(options.begin(), options.end(),
                                        [&](const DropdownOption& o) { return o.id == *keep; });
        if (!listed) {
            const int index = indexOfValue(keep);
            if (index >= 0) {
                keptLabel = itemText(index);
            }
        }
    }
    rebuilding_ = true;
    // clear and addItem move the current index themselves; the flag set above covers those moves
    // too.
    clear();
    if (noneEntry_) {
        addItem(*noneEntry_);
    }
    for (const DropdownOption& option : options) {
        addItem(option.label, QVariant::fromValue(option.id));
    }
    if (keptLabel) {
        addItem(*keptLabel, QVariant::fromValue(*keep));
    }
    options_ = options;
    const int index = indexOfValue(keep);
    // When the kept value has no entry, for instance nullopt with no none entry, the first entry
    // is selected.
    setCurrentIndex(index >= 0 ? index : 0);
    rebuilding_ = false;
    update();
}

QSize OptionDropdown::sizeHint() const {
    const QFontMetrics metrics(font());
    // The width is never under minimumContentsLength x characters, 8 unless the page sets another.
    int widest = metrics.horizontalAdvance(QString(minimumContentsLength(), u'x'));
    for (int i = 0; i < count(); ++i) {
        widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
    }
    // Capped at 260, so a long entry elides instead of widening the field.
    widest = std::min(widest, 260);
    const int labelWidth = QFontMetrics(labelFont()).horizontalAdvance(label_) + 2 * labelInset;
    // Text plus padding on both sides, the arrow and an 8 gap, but at least the caption with its
    // insets. A 100-wide entry gives 100 + 32 + 22 + 8 = 162.
    const int width = std::max(widest + 2 * padding + arrowSide + 8, labelWidth);
    // The height is the lift above the border, padding above and below, and one line of text.
    return QSize(width, lift() + 2 * padding + metrics.height());
}

QSize OptionDropdown::minimumSizeHint() const {
    const QSize hint = sizeHint();
    // The field may shrink to 120 wide; the painted text elides to fit.
    return QSize(std::min(hint.width(), 120), hint.height());
}

void OptionDropdown::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Shown as active while focused or while the popup list is open.
    const bool active = hasFocus() || (view() != nullptr && view()->isVisible());
    const QRectF border = QRectF(rect()).adjusted(0, lift(), 0, 0);
    const qreal lineWidth = active ? AppTheme::focusedBorderWidth : 1.0;
    QColor borderColor = active ? AppTheme::gold : AppTheme::outline;
    QColor textColor = AppTheme::text;
    QColor labelColor = AppTheme::mutedText;
    if (!isEnabled()) {
        borderColor = AppTheme::withAlpha(AppTheme::onSurface, 0.12);
        textColor = labelColor = AppTheme::withAlpha(AppTheme::onSurface, 0.38);
    }
    p.fillPath(AppPaint::roundedRect(border, AppTheme::fieldRadius), AppTheme::fieldFill);

    const QFont small = labelFont();
    const QFontMetricsF labelMetrics(small);
    const qreal labelWidth =
        std::min(labelMetrics.horizontalAdvance(label_), border.width() - 2 * labelInset);
    // The caption sits at the start of the reading direction: at the right in a right-to-left
    // field.
    const qreal labelX = rtl ? width() - labelInset - labelWidth : labelInset;
    const QRectF labelRect(labelX, border.top() - labelMetrics.height() / 2, labelWidth,
                           labelMetrics.height());
    p.save();
    if (!label_.isEmpty()) {
        // The clip cuts out the caption's rectangle, widened by 4 on each side, so the outline
        // breaks behind the caption.
        p.setClipRegion(
            QRegion(rect()) -
            QRegion(labelRect.adjusted(-dropdownNotchGap, 0, dropdownNotchGap, 0).toAlignedRect()));
    }
    // The stroke is inset by half its width so a thicker focus line stays inside the widget. The
    // radius shrinks by the same amount so the corners stay concentric.
    const qreal half = lineWidth / 2;
    p.setPen(QPen(borderColor, lineWidth));
    p.drawPath(AppPaint::roundedRect(border.adjusted(half, half, -half, -half),
                                     AppTheme::fieldRadius - half));
    // Restoring drops the clip before the caption and the value are drawn.
    p.restore();
    if (!label_.isEmpty()) {
        p.setFont(small);
        p.setPen(labelColor);
        p.drawText(
            labelRect,
            int(Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft)),
            QFontMetrics(small).elidedText(label_, Qt::ElideRight, int(labelWidth) + 1));
    }

    const QRectF inner = border.adjusted(padding, 0, -padding, 0);
    // The arrow sits at the end of the reading direction: at the left in right to left.
    const QRectF arrow(rtl ? inner.left() : inner.right() - arrowSide,
                       border.center().y() - arrowSide / 2.0, arrowSide, arrowSide);
    AppIcons::paint(p, arrow, QStringLiteral("expand_more"),
                    isEnabled() ? AppTheme::fieldIcon : labelColor);
    QRectF textRect = inner;
    if (rtl) {
        // The value text stops 8 short of the arrow, on whichever side the arrow is.
        textRect.setLeft(arrow.right() + 8);
    } else {
        textRect.setRight(arrow.left() - 8);
    }
    p.setFont(font());
    p.setPen(textColor);
    p.drawText(textRect,
               int(Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft) |
                   Qt::TextSingleLine),
               fontMetrics().elidedText(currentText(), Qt::ElideRight, int(textRect.width())));
}

void OptionDropdown::focusInEvent(QFocusEvent* event) {
    QComboBox::focusInEvent(event);
    // Focus changes the border's color and width, so the field repaints.
    update();
}

void OptionDropdown::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    update();
}
