#include "widgets/app_factories.h"

#include "widgets/chip_button.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

QPushButton* makeButton(AppTheme::ButtonKind kind, const QString& text, const QString& iconName,
                        QWidget* parent) {
    QPushButton* button = kind == AppTheme::ButtonKind::Chip ? new ChipButton(text, parent)
                                                             : new QPushButton(text, parent);
    AppTheme::setButtonKind(button, kind);
    if (!iconName.isEmpty()) {
        AppTheme::setButtonIcon(button, iconName);
    }
    return button;
}

QToolButton* makeIconButton(const QString& iconName, const QString& toolTip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    AppTheme::setButtonKind(button, AppTheme::ButtonKind::Icon);
    AppTheme::setButtonIcon(button, iconName);
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
}

QFrame* makeDivider(QWidget* parent) {
    auto* divider = new QFrame(parent);
    divider->setProperty("role", QStringLiteral("divider"));
    divider->setFixedHeight(1);
    divider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return divider;
}

QLabel* makeLabel(const QString& text, AppTheme::TextRole role, QWidget* parent,
                  const QColor& color) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    AppTheme::setTextStyle(label, role, color);
    return label;
}
