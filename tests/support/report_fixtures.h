#pragma once

#include <QByteArray>

#include "core/json.h"

// A period report answer with every key the client requires and plausible figures: two days
// of trend, cash and card payments, two products, two categories, one cashier. Tests change
// or erase keys on the object before sending or reading it.
namespace report_fixtures {

Json report();
QByteArray body(const Json& report);

}  // namespace report_fixtures
