#include "widgets/card.h"
#include "screens/home.h"
#include "app/app_controller.h"
#include <QLabel>
