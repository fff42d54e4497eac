#pragma once

#include <QComboBox>
#include <QList>
#include <QString>

#include <optional>

// One choice of an OptionDropdown: what it shows and the id it stands for.
struct DropdownOption {
    qint64 id = 0;
    QString label;

    bool operator==(const DropdownOption&) const = default;
};

// A labelled dropdown of filter choices (category, user, till, status...). Its first entry,
// "الكل" unless the page says otherwise, stands for no value; then one entry per option, shown
// by its label, standing for its id. Long labels end in an ellipsis. Like the other filter
// elements it shows the page's value: a choice emits valueChosen() and changes nothing else.
//
//   auto* category = new OptionDropdown(QStringLiteral("الفئة"));
//   category->setOptions(optionsOfTheAnswer);
//   connect(category, &OptionDropdown::valueChosen, this, [=](std::optional<qint64> id) {
//       categoryId_ = id;
//   });
class OptionDropdown : public QComboBox {
    Q_OBJECT

public:
    static const QString allText;  // "الكل"

    explicit OptionDropdown(const QString& label, QWidget* parent = nullptr);

    QString label() const { return label_; }
    // Also what a screen reader says of it; a dropdown without a label of its own (one beside
    // a caption of the page's) takes that caption with nameForReaders().
    void setLabel(const QString& label);
    void nameForReaders(const QString& caption);

    // The entry that stands for no value; none: every entry is an option.
    void setNoneEntry(const std::optional<QString>& text);

    // Replaces the options and keeps the value. A value the new options lack keeps its entry
    // under its last label, so the dropdown never shows another value than the page holds.
    void setOptions(const QList<DropdownOption>& options);
    QList<DropdownOption> options() const;

    void setValue(const std::optional<qint64>& value);
    std::optional<qint64> value() const;
    // The text of the entry shown.
    QString shownText() const { return currentText(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // A choice by the user (never by setValue or setOptions).
    void valueChosen(std::optional<qint64> value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int indexOfValue(const std::optional<qint64>& value) const;
    void rebuild(const QList<DropdownOption>& options, const std::optional<qint64>& keep);

    QString label_;
    std::optional<QString> noneEntry_ = allText;
    QList<DropdownOption> options_;
    bool rebuilding_ = false;
};
