#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class AppTextFieldFrame;

// An outlined input field: a label that floats onto the border once the field has focus or
// text, an optional leading icon and trailing control, and under the field the helper or
// error text and, with a length limit, the character counter.
class AppTextField : public QWidget {
    Q_OBJECT

public:
    enum class Mode { SingleLine, MultiLine };

    explicit AppTextField(const QString& label = QString(), QWidget* parent = nullptr);
    AppTextField(const QString& label, Mode mode, QWidget* parent = nullptr);

    Mode mode() const { return mode_; }

    QString text() const;
    void setText(const QString& text);

    QString label() const { return label_; }
    void setLabel(const QString& label);

    // Shown inside the empty field once the label has floated away.
    QString hint() const { return hint_; }
    void setHint(const QString& hint);

    QString helperText() const { return helperText_; }
    void setHelperText(const QString& text);

    // A non-empty error replaces the helper text and turns border and label to the error colour;
    // in a form dialog it also tells the form that a field was refused (FormDialogBase).
    QString errorText() const { return errorText_; }
    void setErrorText(const QString& text);
    bool hasError() const { return !errorText_.isEmpty(); }

    // 0: no limit and no counter.
    int maxLength() const { return maxLength_; }
    void setMaxLength(int length);
    // "length/limit", empty without a limit.
    QString counterText() const;

    // Multi-line fields grow up to this many lines, then scroll.
    int maxLines() const { return maxLines_; }
    void setMaxLines(int lines);

    void setLeadingIcon(const QString& iconName);
    // Placed at the field's end inside its border; the field takes ownership.
    void setTrailingWidget(QWidget* widget);
    QWidget* trailingWidget() const { return trailing_; }

    // Exactly one of these is non-null, by mode.
    QLineEdit* lineEdit() const { return lineEdit_; }
    QPlainTextEdit* plainTextEdit() const { return plainEdit_; }
    QWidget* editor() const;

    bool isLabelFloating() const;
    bool isFocused() const { return focused_; }
    // The helper or error text as shown under the field.
    QString assistText() const;

signals:
    void textChanged(const QString& text);
    void textEdited(const QString& text);
    void returnPressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class AppTextFieldFrame;

    void build();
    void onTextChanged();
    void updateAssist();
    void updatePlaceholder();
    void updateEditorHeight();
    void updateEditorDirection();
    // The editor paints the field's fill while the frame draws nothing under it.
    void updateEditorFill();

    Mode mode_;
    QString label_;
    QString hint_;
    QString helperText_;
    QString errorText_;
    int maxLength_ = 0;
    int maxLines_ = 1;
    bool focused_ = false;

    AppTextFieldFrame* frame_ = nullptr;
    QLineEdit* lineEdit_ = nullptr;
    QPlainTextEdit* plainEdit_ = nullptr;
    QLabel* leadingIcon_ = nullptr;
    QPointer<QWidget> trailing_;
    QWidget* assistRow_ = nullptr;
    QLabel* assistLabel_ = nullptr;
    QLabel* counterLabel_ = nullptr;
};
