#pragma once
#include <QString>
#include "core/text.h"
#include "models/sale.h"
#include <QLabel>
// #include "app/app_controller.h" is a comment, not an include
