#include "platform/pending_sale_store.h"
#include "platform/settings_store.h"
#include "screens/shell/home_screen.h"
#include "screens/shell/orvane_pos_app.h"
#include "theme/app_theme.h"
#include "widgets/app_language.h"
#include "platform_ui/system_label_print_service.h"

#include <QApplication>
#include <QLocale>

#include <memory>

int main(int argc, char* argv[]) {
    // Right to left must be set before the first widget exists, so that every window,
    // dialog and menu reads right to left.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QApplication app(argc, argv);
    QApplication::setApplicationName(OrvanePosApp::title);
    // The one locale of the application; Arabic texts are its own, not a translation.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Qt's own dialogs and menus speak Arabic too.
    AppLanguage::installQtArabic();
    AppTheme::apply(app);
    // Barcode labels go through the system print dialog.
    SystemLabelPrintService labelPrinting;
    LabelPrintService::install(&labelPrinting);

    // Outlive the root, which owns the controller that reads and writes them.
    const std::unique_ptr<SettingsStore> settings = makePlatformSettingsStore();
    PendingSaleStore pendingSales(PendingSaleStore::platformFolder());
    OrvanePosApp root(*settings, pendingSales,
                      [](AppController& controller, QWidget* parent) -> QWidget* {
                          return new HomeScreen(controller, parent);
                      });
    root.showOn(QGuiApplication::primaryScreen());
    return app.exec();
}
