#pragma once

// The client writes its own texts in Arabic; Qt's own texts (the file, folder, save and print
// dialogs, message boxes, the text fields' context menus) come from Qt's catalogue.
namespace AppLanguage {

// Loads Qt's Arabic catalogue ("qtbase_ar", from Qt's translations folder) into the
// application, once; false when it is not installed (Debian: qt6-translations-l10n), in which
// case Qt's dialogs stay in English.
bool installQtArabic();

}  // namespace AppLanguage
