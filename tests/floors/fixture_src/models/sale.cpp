#include "models/sale.h"
#include "core/clock.h"
#include <QtWidgets/QPushButton>
