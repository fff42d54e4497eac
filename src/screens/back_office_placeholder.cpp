/*
 * Builds a widget that shows only an empty-state notice, with a fixed icon, the given title and a
 * fixed message, inside 24-pixel margins on every side.
 */
#include "screens/back_office_placeholder.h"

#include <QVBoxLayout>

#include "widgets/app_ui.h"

BackOfficePlaceholder::BackOfficePlaceholder(AppController&, const QString& title, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("backOfficePlaceholder"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->addWidget(new AppEmptyState(QStringLiteral("inventory_2"), title,
                                        QStringLiteral("هذه الصفحة غير متاحة في هذا الإصدار."),
                                        this));
}
