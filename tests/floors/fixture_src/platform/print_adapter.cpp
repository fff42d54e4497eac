#include "models/sale.h"
#include "services/printer.h"
