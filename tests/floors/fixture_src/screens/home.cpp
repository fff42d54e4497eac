#include "screens/home.h"
#include "widgets/card.h"
#include "theme/app_theme.h"
#include "services/printer.h"
#include <QWidget>
