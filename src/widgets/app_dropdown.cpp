/*
 * Builds a labelled dropdown: a combo box that cuts its shown option to the edit field's width
 * with a trailing ellipsis, and a small bold label laid over the combo box's top border. The
 * widget asks for the combo box's size plus half the label's height (the lift). Each resize moves
 * the combo box down by that lift and puts the label across the top edge, inset from the leading
 * side. The label's stylesheet paints only its lower half, so that half hides the border. The
 * stylesheet is rebuilt whenever the enabled state changes.
 */
#include "widgets/app_dropdown.h"

#include "theme/app_theme.h"

#include <QEvent>
#include <QLabel>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

namespace {

// As the text fields draw their floating label.
constexpr int labelPixelSize = 12;
// Distance from the leading edge to the label; resizeEvent also takes it off both sides to cap the
// label's width.
constexpr int labelInset = 12;
// Used as the label's left and right contents margins, so the fill that hides the border reaches a
// little past the text on each side.
constexpr int notchGap = 4;

class ElidingComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

    // Builds the same style option that paintEvent builds, so the text it returns is exactly the
    // text that is drawn.
    QString displayedText() const {
        QStyleOptionComboBox option;
        initStyleOption(&option);
        return elided(option);
    }

protected:
    // The frame and arrow are drawn from the full option first. Only then is currentText replaced,
    // because CE_ComboBoxLabel draws whatever currentText holds.
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        option.currentText = elided(option);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }

private:
    // Elides to the width of the style's edit-field rectangle. For example, in a 100 px field a
    // longer option comes back cut so that it, with its ellipsis, fits in 100 px.
    QString elided(const QStyleOptionComboBox& option) const {
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                    QStyle::SC_ComboBoxEditField, this);
        return fontMetrics().elidedText(option.currentText, Qt::ElideRight, field.width());
    }
};

}  // namespace

AppDropdown::AppDropdown(const QString& label, QWidget* parent) : QWidget(parent) {
    combo_ = new ElidingComboBox(this);
    combo_->setAccessibleName(label);
    // The hint is built from the minimum contents length of 8 characters, not from the longest
    // item, so a long option does not widen the form.
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo_->setMinimumContentsLength(8);
    // On the border, over the combo box: the fill hides the border behind the text.
    label_ = new QLabel(label, this);
    label_->setTextFormat(Qt::PlainText);
    QFont font = AppTheme::baseFont();
    font.setPixelSize(labelPixelSize);
    font.setWeight(QFont::DemiBold);
    label_->setFont(font);
    label_->setContentsMargins(notchGap, 0, notchGap, 0);
    // Keeps the label stacked over the combo box, so its lower half covers the border.
    label_->raise();
    // changeEvent only handles later enabled changes, so the first colours are set here.
    updateLabelColors();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString AppDropdown::label() const {
    return label_->text();
}

QString AppDropdown::displayedText() const {
    // combo_ is only ever set to an ElidingComboBox, in the constructor, and this cast relies on
    // that.
    return static_cast<const ElidingComboBox*>(combo_)->displayedText();
}

int AppDropdown::lift() const {
    // For example, a label with a 16 px high hint gives a lift of 8, so the combo box's top border
    // runs through the label's middle.
    return label_->sizeHint().height() / 2;
}

QSize AppDropdown::sizeHint() const {
    return combo_->sizeHint() + QSize(0, lift());
}

QSize AppDropdown::minimumSizeHint() const {
    return combo_->minimumSizeHint() + QSize(0, lift());
}

void AppDropdown::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int top = lift();
    combo_->setGeometry(0, top, width(), height() - top);
    // The label is never wider than the space between both insets. For example, at width 100 it
    // gets at most 76 px.
    const QSize labelSize(std::min(label_->sizeHint().width(), width() - 2 * labelInset),
                          label_->sizeHint().height());
    // In right-to-left layouts the label hugs the right inset. For example, with width 200 and a
    // 60 px label, x = 200 - 12 - 60 = 128.
    const int x = layoutDirection() == Qt::RightToLeft ? width() - labelInset - labelSize.width()
                                                       : labelInset;
    label_->setGeometry(QRect(QPoint(x, 0), labelSize));
}

void AppDropdown::updateLabelColors() {
    // The lower half lies on the field and hides its border; the upper half shows what is
    // behind the field, as a text field's notch does.
    label_->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                       " stop:0 transparent, stop:0.5 transparent, stop:0.501 %2, stop:1 %2); }")
            .arg(AppTheme::css(isEnabled() ? AppTheme::mutedText
                                           : AppTheme::withAlpha(AppTheme::onSurface, 0.38)),
                 AppTheme::css(AppTheme::fieldFill)));
}

void AppDropdown::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        updateLabelColors();
    }
    QWidget::changeEvent(event);
}
