/*
 * Builds an outlined text input from a painted frame, one embedded editor and an assist row under
 * them. AppTextField holds the state (label, hint, helper and error text, limits, focus) and
 * creates either a single-line FieldLineEdit or a QPlainTextEdit inside AppTextFieldFrame. The
 * frame reads that state through friendship to paint the fill, the border with its notch, and the
 * label. Every text change goes through onTextChanged(), which enforces the multi-line length
 * limit and refreshes the assist row, height and fill. It then asks the frame to repaint only if
 * the floating or error look changed. Focus is tracked by an event filter on the editor, which is
 * the field's focus proxy.
 */
#include "widgets/app_text_field.h"

#include "theme/app_icons.h"
#include "theme/app_paint.h"
#include "theme/app_theme.h"
#include "widgets/app_dialog.h"
#include "widgets/text_lines.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// Pixel measures used by the frame: padding around the editor, padding beside a leading icon, the
// floating label's font size, its start offset, and the gap kept on each side of the label in the
// border.
constexpr int contentPadding = 16;
constexpr int iconPadding = 12;
constexpr int floatingLabelPixelSize = 12;
constexpr int floatingLabelInset = 16;
constexpr int notchGap = 4;

QFont labelFont(int pixelSize) {
    return AppTheme::font(pixelSize, QFont::DemiBold);
}

// The border sits half a floating-label line below the frame's top. A floated label centred on the
// border therefore starts at about y 0 and stays inside the widget. Without a label there is no
// lift.
int labelLift(bool hasLabel) {
    return hasLabel ? QFontMetrics(labelFont(floatingLabelPixelSize)).height() / 2 : 0;
}

// The single-line editor. While nothing of the field is drawn under it (the label has floated
// onto the border, or there is none), it paints the field's fill itself and is opaque, so that
// a keystroke or a blink of the cursor repaints the editor alone rather than the field and the
// card around it.
class FieldLineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

    // Only a real change flips the opaque attribute and repaints.
    void setFillsField(bool fills) {
        if (fills != fills_) {
            fills_ = fills;
            setAttribute(Qt::WA_OpaquePaintEvent, fills);
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (fills_) {
            // Fills only the dirty rect. With WA_OpaquePaintEvent set, Qt erases nothing beneath,
            // so this fill is all that shows behind the text.
            QPainter(this).fillRect(event->rect(), AppTheme::fieldFill);
        }
        QLineEdit::paintEvent(event);
    }

private:
    bool fills_ = false;
};

}  // namespace

// Paints the field's fill, border and label; holds the editor and the icons.
class AppTextFieldFrame : public QWidget {
public:
    explicit AppTextFieldFrame(AppTextField* field) : QWidget(field), field_(field) {
        layout_ = new QHBoxLayout(this);
        layout_->setSpacing(iconPadding);
        updateMargins();
    }

    void updateMargins() {
        // The top margin adds the label lift, so the editor sits contentPadding below the border's
        // top edge, just as at the bottom.
        const int lift = labelLift(!field_->label().isEmpty());
        // A leading icon brings the start margin from 16 down to 12, and a trailing widget brings
        // the end margin down to 8.
        const int start = field_->leadingIcon_ != nullptr ? iconPadding : contentPadding;
        const int end = field_->trailing_ != nullptr ? 8 : contentPadding;
        // Layout margins are not mirrored in a right-to-left layout.
        const bool rtl = field_->layoutDirection() == Qt::RightToLeft;
        // In right-to-left the start margin goes to the right. For example, with an icon and no
        // trailing widget the margins are 16 left and 12 right.
        layout_->setContentsMargins(rtl ? end : start, lift + contentPadding, rtl ? start : end,
                                    contentPadding);
    }

    QHBoxLayout* layout() const { return layout_; }

    QRectF borderRect() const {
        // The frame minus the label lift at the top; the fill and the border are drawn in this
        // rect.
        return QRectF(rect()).adjusted(0, labelLift(!field_->label().isEmpty()), 0, 0);
    }

    // Typing into the editor changes the frame only when the label starts or stops floating
    // or the error look comes or goes; the editor paints its own text.
    void updateAfterTyping() {
        if (std::pair{field_->isLabelFloating(), field_->hasError()} != paintedLook_) {
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const bool enabled = isEnabled();
        const bool focused = field_->isFocused();
        const bool error = field_->hasError();
        // Recorded before drawing, so that updateAfterTyping() compares against what this paint
        // shows.
        paintedLook_ = {field_->isLabelFloating(), error};
        const QRectF border = borderRect();
        const qreal lineWidth = focused ? AppTheme::focusedBorderWidth : 1.0;
        // Error outranks focus for the border colour, and a disabled field outranks both.
        QColor borderColor = error ? AppTheme::error : focused ? AppTheme::gold : AppTheme::outline;
        if (!enabled) {
            borderColor = AppTheme::withAlpha(AppTheme::onSurface, 0.12);
        }
        // Painted even when a FieldLineEdit fills its own rect, since the frame's area around the
        // editor needs the fill too.
        p.fillPath(AppPaint::roundedRect(border, AppTheme::fieldRadius), AppTheme::fieldFill);

        const QString label = field_->label();
        const bool floating = field_->isLabelFloating();
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // Mirrors a logical x of width w in right-to-left. In a frame 300 wide, x 16 with w 50
        // becomes 234.
        auto visual = [&](qreal logicalX, qreal w) {
            return rtl ? width() - logicalX - w : logicalX;
        };

        QRectF notch;
        // A floating label is drawn at 12 pixels, a resting one at 16.
        QFont font = labelFont(floating ? floatingLabelPixelSize : 16);
        const QFontMetricsF fm(font);
        QColor labelColor = error ? AppTheme::error : AppTheme::mutedText;
        if (!enabled) {
            labelColor = AppTheme::withAlpha(AppTheme::onSurface, 0.38);
        }
        QRectF labelRect;
        if (!label.isEmpty()) {
            const qreal advance = measureLabel(label, font.pixelSize());
            if (floating) {
                // A floating label is at most the border's width minus 16 on each side, and is
                // centred vertically on the border's top edge.
                const qreal w = std::min(advance, border.width() - 2 * floatingLabelInset);
                labelRect = QRectF(visual(floatingLabelInset, w), border.top() - fm.height() / 2, w,
                                   fm.height());
                // The notch is the label's rect widened by 4 on each side; the border is clipped
                // out there, so the line stops short of the label.
                notch = labelRect.adjusted(-notchGap, 0, notchGap, 0);
            } else if (QWidget* editor = field_->editor()) {
                const QRect g = editor->geometry();
                const qreal line = QFontMetricsF(editor->font()).height();
                // A resting label lies over the editor's first line. In right-to-left, startX is
                // the editor's distance from the right edge, and visual() maps it back so the
                // label ends at the editor's right edge. For example, a frame 300 wide with an
                // editor whose right is 283 gives startX 16.
                const qreal startX = rtl ? width() - g.right() - 1 : g.left();
                const qreal w = std::min(advance, qreal(g.width()));
                labelRect =
                    QRectF(visual(startX, w), g.top() + (line - fm.height()) / 2, w, fm.height());
            }
        }

        p.save();
        if (!notch.isNull()) {
            // Clipping the notch out of the whole rect leaves the border unbroken everywhere
            // except under a floating label. A resting label leaves notch null, so nothing is
            // clipped.
            p.setClipRegion(QRegion(rect()) - QRegion(notch.toAlignedRect()));
        }
        // The pen is centred on the path, so the rect shrinks by half the line width to keep the
        // stroke inside the border rect. The radius shrinks with it to stay concentric.
        const qreal half = lineWidth / 2;
        p.setPen(QPen(borderColor, lineWidth));
        p.setBrush(Qt::NoBrush);
        p.drawPath(AppPaint::roundedRect(border.adjusted(half, half, -half, -half),
                                         AppTheme::fieldRadius - half));
        p.restore();

        if (!labelRect.isNull()) {
            p.setFont(font);
            p.setPen(labelColor);
            // int() truncates the width, so +1 keeps a label that fits from getting an ellipsis.
            // For example, an advance of 80.4 in a rect 80.4 wide gives a room of 81, and 80.4 <=
            // 81.
            drawSingleLine(
                p, labelRect,
                Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                shownLabel(font, int(labelRect.width()) + 1));
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        if (QWidget* editor = field_->editor()) {
            // A press anywhere on the frame, padding and label included, focuses the editor, and
            // the event filter then sets the floating look.
            editor->setFocus(Qt::MouseFocusReason);
        }
        QWidget::mousePressEvent(event);
    }

private:
    // The label measured and cut once per text, size and room: the frame paints again at every
    // keystroke in its editor, while the label rarely changes.
    struct MeasuredLabel {
        QString text;
        int pixelSize = 0;
        qreal advance = 0;
        // -1 means the text has not yet been cut for this text and size, so the next shownLabel()
        // call computes the cut.
        int room = -1;
        QString shown;
    };

    qreal measureLabel(const QString& label, int pixelSize) {
        // A new text or size is measured again, and room resets to -1, which forces shownLabel()
        // to cut afresh.
        if (label != measured_.text || pixelSize != measured_.pixelSize) {
            measured_ = {label,
                         pixelSize,
                         QFontMetricsF(labelFont(pixelSize)).horizontalAdvance(label),
                         -1,
                         {}};
        }
        return measured_.advance;
    }

    // The measured label, cut with an ellipsis when it is wider than `room`.
    const QString& shownLabel(const QFont& font, int room) {
        if (room != measured_.room) {
            measured_.room = room;
            // When the whole advance fits the room, the text is kept as it is and elidedText is
            // not called.
            measured_.shown = measured_.advance <= room ? measured_.text
                                                        : QFontMetrics(font).elidedText(
                                                              measured_.text, Qt::ElideRight, room);
        }
        return measured_.shown;
    }

    AppTextField* field_;
    QHBoxLayout* layout_;
    MeasuredLabel measured_;
    // Whether the label floated and the error showed at the last paint.
    std::pair<bool, bool> paintedLook_{false, false};
};

// Single-line by default.
AppTextField::AppTextField(const QString& label, QWidget* parent)
    : AppTextField(label, Mode::SingleLine, parent) {}

AppTextField::AppTextField(const QString& label, Mode mode, QWidget* parent)
    : QWidget(parent), mode_(mode), label_(label) {
    // A multi-line field starts with room for three lines before it scrolls. A single-line field
    // keeps 1, which updateEditorHeight() ignores for a QLineEdit.
    maxLines_ = mode == Mode::MultiLine ? 3 : 1;
    build();
}

void AppTextField::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    frame_ = new AppTextFieldFrame(this);
    frame_->setCursor(Qt::IBeamCursor);
    column->addWidget(frame_);

    QWidget* editor = nullptr;
    if (mode_ == Mode::SingleLine) {
        lineEdit_ = new FieldLineEdit(frame_);
        lineEdit_->setFrame(false);
        lineEdit_->setProperty("embedded", true);
        lineEdit_->setFont(AppTheme::font(AppTheme::TextRole::BodyLarge));
        lineEdit_->setTextMargins(0, 0, 0, 0);
        // textChanged fires for both typing and setText(), so onTextChanged() runs for every
        // change. textEdited is forwarded as it is and fires only for user edits.
        connect(lineEdit_, &QLineEdit::textChanged, this, [this] { onTextChanged(); });
        connect(lineEdit_, &QLineEdit::textEdited, this, &AppTextField::textEdited);
        connect(lineEdit_, &QLineEdit::returnPressed, this, &AppTextField::returnPressed);
        editor = lineEdit_;
    } else {
        plainEdit_ = new QPlainTextEdit(frame_);
        plainEdit_->setProperty("embedded", true);
        plainEdit_->setFrameShape(QFrame::NoFrame);
        plainEdit_->setFont(AppTheme::font(AppTheme::TextRole::BodyLarge));
        plainEdit_->document()->setDocumentMargin(0);
        plainEdit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        plainEdit_->setTabChangesFocus(true);
        // The viewport stays transparent, so the frame's fill shows behind multi-line text.
        plainEdit_->viewport()->setAutoFillBackground(false);
        connect(plainEdit_, &QPlainTextEdit::textChanged, this, [this] {
            onTextChanged();
            // Typing in a multi-line field is always the user's edit.
            emit textEdited(text());
        });
        editor = plainEdit_;
    }
    // Set here once, and again at each LayoutDirectionChange in changeEvent().
    updateEditorDirection();
    // The field watches the editor's focus events to set focused_; see eventFilter().
    editor->installEventFilter(this);
    // The vertical policy is fixed because updateEditorHeight() sets the height explicitly.
    editor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    frame_->layout()->addWidget(editor, 1);
    // Focus given to the field goes to the editor, which is where the filter sees it.
    setFocusProxy(editor);
    setAccessibleName(label_);
    editor->setAccessibleName(label_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    assistRow_ = new QWidget(this);
    auto* assist = new QHBoxLayout(assistRow_);
    assist->setContentsMargins(contentPadding, 0, contentPadding, 0);
    assist->setSpacing(12);
    assistLabel_ = new QLabel(assistRow_);
    assistLabel_->setTextFormat(Qt::PlainText);
    assistLabel_->setWordWrap(true);
    AppTheme::setTextStyle(assistLabel_, AppTheme::TextRole::BodySmall);
    counterLabel_ = new QLabel(assistRow_);
    counterLabel_->setTextFormat(Qt::PlainText);
    AppTheme::setTextStyle(counterLabel_, AppTheme::TextRole::BodySmall);
    counterLabel_->setAlignment(Qt::AlignTrailing | Qt::AlignTop);
    assist->addWidget(assistLabel_, 1);
    assist->addWidget(counterLabel_, 0, Qt::AlignTop);
    column->addWidget(assistRow_);

    // These calls run only after the editor and the assist labels exist, since each one reads or
    // writes them. Together they set the starting height, placeholder, fill and assist row.
    updateEditorHeight();
    updatePlaceholder();
    updateEditorFill();
    updateAssist();
}

QWidget* AppTextField::editor() const {
    if (lineEdit_ != nullptr) {
        return lineEdit_;
    }
    return plainEdit_;
}

// Exactly one editor exists, chosen by mode in build().
QString AppTextField::text() const {
    return lineEdit_ != nullptr ? lineEdit_->text() : plainEdit_->toPlainText();
}

void AppTextField::setText(const QString& text) {
    if (lineEdit_ != nullptr) {
        // QLineEdit::setText emits textChanged, so onTextChanged() runs through the connection.
        lineEdit_->setText(text);
    } else {
        // The plain editor's signals are blocked so its lambda does not emit textEdited for a
        // change made in code; onTextChanged() is then called by hand.
        const QSignalBlocker blocker(plainEdit_);
        plainEdit_->setPlainText(text);
        onTextChanged();
    }
}

void AppTextField::setLabel(const QString& label) {
    label_ = label;
    // A label that appears or goes away changes the lift, the placeholder rule and whether the
    // line editor fills the field.
    frame_->updateMargins();
    updatePlaceholder();
    updateEditorFill();
    frame_->update();
    setAccessibleName(label);
    editor()->setAccessibleName(label);
}

void AppTextField::setHint(const QString& hint) {
    hint_ = hint;
    updatePlaceholder();
}

void AppTextField::setHelperText(const QString& text) {
    helperText_ = text;
    updateAssist();
}

void AppTextField::setErrorText(const QString& text) {
    errorText_ = text;
    editor()->setProperty("error", hasError());
    updateAssist();
    frame_->update();
    // Only setting a non-empty error notifies an enclosing FormDialogBase window; clearing the
    // error does not.
    if (hasError()) {
        if (auto* form = qobject_cast<FormDialogBase*>(window())) {
            form->fieldRefused();
        }
    }
}

void AppTextField::setMaxLength(int length) {
    maxLength_ = std::max(0, length);
    if (lineEdit_ != nullptr) {
        // 0 means no limit, so the line editor gets 32767, QLineEdit's own default, instead.
        lineEdit_->setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
    } else if (maxLength_ > 0 && text().size() > maxLength_) {
        setText(text().left(maxLength_));
    }
    updateAssist();
}

QString AppTextField::counterText() const {
    if (maxLength_ <= 0) {
        return QString();
    }
    // For example, 12 characters with a limit of 40 give "12/40".
    return QStringLiteral("%1/%2").arg(text().size()).arg(maxLength_);
}

void AppTextField::setMaxLines(int lines) {
    // At least one line, whatever is passed.
    maxLines_ = std::max(1, lines);
    updateEditorHeight();
}

void AppTextField::setLeadingIcon(const QString& iconName) {
    if (iconName.isEmpty()) {
        // Deleting the label also takes it out of the frame's layout, since Qt layouts drop child
        // widgets that are deleted.
        delete leadingIcon_;
        leadingIcon_ = nullptr;
    } else {
        if (leadingIcon_ == nullptr) {
            leadingIcon_ = new QLabel(frame_);
            leadingIcon_->setFixedSize(24, 24);
            // Inserted at index 0, before the editor, at the logical start.
            frame_->layout()->insertWidget(0, leadingIcon_, 0, Qt::AlignVCenter);
        }
        leadingIcon_->setPixmap(materialPixmap(iconName, 24, AppTheme::fieldIcon));
    }
    // The start margin shrinks to 12 with an icon and returns to 16 without one.
    frame_->updateMargins();
    frame_->update();
}

void AppTextField::setTrailingWidget(QWidget* widget) {
    if (trailing_ != nullptr) {
        // The old trailing widget is deleted later rather than at once. trailing_ is a QPointer,
        // so it reads null if that widget was already deleted elsewhere.
        trailing_->deleteLater();
    }
    trailing_ = widget;
    if (widget != nullptr) {
        // Once reparented into the frame, the widget is deleted together with the frame.
        widget->setParent(frame_);
        frame_->layout()->addWidget(widget, 0, Qt::AlignVCenter);
        widget->show();
    }
    // The end margin becomes 8 with a trailing widget and 16 without one.
    frame_->updateMargins();
}

bool AppTextField::isLabelFloating() const {
    // The label floats while the editor has focus or the field holds text, so text set without
    // focus also floats it.
    return focused_ || !text().isEmpty();
}

QString AppTextField::assistText() const {
    return hasError() ? errorText_ : helperText_;
}

bool AppTextField::eventFilter(QObject* watched, QEvent* event) {
    // Only focus changes of the editor count. The filter never consumes an event.
    if (watched == editor() &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // focused_ drives the placeholder rule, the line editor's fill, and the frame's border,
        // label position and colour.
        focused_ = event->type() == QEvent::FocusIn;
        updatePlaceholder();
        updateEditorFill();
        frame_->update();
    }
    return QWidget::eventFilter(watched, event);
}

void AppTextField::changeEvent(QEvent* event) {
    // The frame paints its disabled colours from its own isEnabled(), which follows the field.
    if (event->type() == QEvent::EnabledChange) {
        frame_->update();
    }
    if (event->type() == QEvent::LayoutDirectionChange) {
        // The editor's alignment and the frame's margins are both set in logical terms, so a
        // direction change redoes them.
        updateEditorDirection();
        frame_->updateMargins();
    }
    QWidget::changeEvent(event);
}

void AppTextField::onTextChanged() {
    if (plainEdit_ != nullptr && maxLength_ > 0 && plainEdit_->toPlainText().size() > maxLength_) {
        // QPlainTextEdit has no length limit of its own.
        QTextCursor cursor = plainEdit_->textCursor();
        // The cursor position is saved and clamped to the limit, since setPlainText() moves the
        // cursor. A paste that ends at position 45 over a limit of 40 leaves the cursor at 40.
        const int position = cursor.position();
        // Blocked so that setPlainText() does not re-enter onTextChanged() through the textChanged
        // lambda.
        const QSignalBlocker blocker(plainEdit_);
        plainEdit_->setPlainText(plainEdit_->toPlainText().left(maxLength_));
        cursor = plainEdit_->textCursor();
        cursor.setPosition(std::min(position, maxLength_));
        plainEdit_->setTextCursor(cursor);
    }
    updateAssist();
    updateEditorHeight();
    updateEditorFill();
    // Repaints the frame only if the floating or error look changed; the editor repaints its own
    // text.
    frame_->updateAfterTyping();
    // Emitted for every change, typed or set.
    emit textChanged(text());
}

void AppTextField::updateEditorFill() {
    if (lineEdit_ != nullptr) {
        // With no label, or with the label floated, the frame draws nothing over the editor's
        // area. The editor can then paint the fill itself and become opaque.
        static_cast<FieldLineEdit*>(lineEdit_)->setFillsField(label_.isEmpty() ||
                                                              isLabelFloating());
    }
}

void AppTextField::updateAssist() {
    const QString assist = assistText();
    assistLabel_->setText(assist);
    assistLabel_->setVisible(!assist.isEmpty());
    // Error text is shown in the error colour and helper text in the muted colour.
    AppTheme::setTextColor(assistLabel_, hasError() ? AppTheme::error : AppTheme::mutedText);
    const QString counter = counterText();
    counterLabel_->setText(counter);
    counterLabel_->setVisible(!counter.isEmpty());
    // The whole row hides when there is neither assist text nor a counter, so it adds no spacing
    // to the column.
    assistRow_->setVisible(!assist.isEmpty() || !counter.isEmpty());
}

void AppTextField::updatePlaceholder() {
    // The hint would collide with a resting label.
    const QString placeholder = (label_.isEmpty() || isLabelFloating()) ? hint_ : QString();
    if (lineEdit_ != nullptr) {
        lineEdit_->setPlaceholderText(placeholder);
    } else {
        plainEdit_->setPlaceholderText(placeholder);
    }
}

void AppTextField::updateEditorDirection() {
    // Text starts at the label's side, also while empty and for Latin text.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (lineEdit_ != nullptr) {
        lineEdit_->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter |
                                (rtl ? Qt::AlignRight : Qt::AlignLeft));
    } else {
        // The plain editor takes its direction and alignment from the document's default text
        // option. AlignAbsolute makes Left and Right physical, so right-to-left text starts at the
        // right.
        QTextOption option = plainEdit_->document()->defaultTextOption();
        option.setTextDirection(layoutDirection());
        option.setAlignment(Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft));
        plainEdit_->document()->setDefaultTextOption(option);
    }
}

void AppTextField::updateEditorHeight() {
    QWidget* e = editor();
    // Editor heights are whole font lines plus 2 pixels.
    const int line = QFontMetrics(e->font()).height();
    if (lineEdit_ != nullptr) {
        // One line tall: a 20-pixel line gives 22.
        lineEdit_->setFixedHeight(line + 2);
        return;
    }
    int lines = 0;
    // Counts laid-out lines, so a wrapped paragraph counts each of its lines. A block without a
    // layout yet counts as one.
    for (QTextBlock block = plainEdit_->document()->begin(); block.isValid();
         block = block.next()) {
        lines += std::max(1, block.layout() != nullptr ? block.layout()->lineCount() : 1);
    }
    // For example, five lines with maxLines_ 3 at a 20-pixel line give 62 pixels, and the rest
    // scrolls.
    lines = std::clamp(lines, 1, maxLines_);
    plainEdit_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    plainEdit_->setFixedHeight(lines * line + 2);
}
