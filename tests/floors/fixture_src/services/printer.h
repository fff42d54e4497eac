#pragma once
#include "platform/print_adapter.h"
#include "models/sale.h"
#include <QImage>
