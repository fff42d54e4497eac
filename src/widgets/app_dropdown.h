#pragma once

#include <QComboBox>
#include <QString>
#include <QWidget>

class QLabel;

// A choice among a few options: a combo box with its label on the top border, as a text field
// with a value shows its label, so the two line up in a row. A long option is cut with an
// ellipsis rather than widening the form it stands in.
class AppDropdown : public QWidget {
    Q_OBJECT

public:
    explicit AppDropdown(const QString& label, QWidget* parent = nullptr);

    QComboBox* comboBox() const { return combo_; }
    QString label() const;
    // The text shown in the box now, as cut to its width.
    QString displayedText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int lift() const;
    void updateLabelColors();

    QLabel* label_ = nullptr;
    QComboBox* combo_ = nullptr;
};
