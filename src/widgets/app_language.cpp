/*
 * Installs Qt's Arabic catalogue at most once, keeping the installed translator in a
 * function-local static. A failed load deletes the translator, so a later call tries again.
 */
#include "widgets/app_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool AppLanguage::installQtArabic() {
    static QTranslator* installed = nullptr;
    if (installed != nullptr) {
        return true;
    }
    auto* catalogue = new QTranslator(QCoreApplication::instance());
    if (!catalogue->load(QStringLiteral("qtbase_ar"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete catalogue;
        return false;
    }
    QCoreApplication::installTranslator(catalogue);
    installed = catalogue;
    return true;
}
