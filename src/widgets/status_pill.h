#pragma once

#include <QString>
#include <QWidget>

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
