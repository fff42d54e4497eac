#pragma once

// The data model: every record the server sends or the client sends back.
#include "models/administration.h"
#include "models/cart_line.h"
#include "models/cash_movement.h"
#include "models/period_report.h"
#include "models/product.h"
#include "models/product_draft.h"
#include "models/product_form.h"
#include "models/product_image.h"
#include "models/purchase.h"
#include "models/refresh_section.h"
#include "models/sale.h"
#include "models/scale_barcode.h"
#include "models/session.h"
#include "models/supplier.h"
#include "models/suspended_cart.h"
#include "models/wire_enum.h"
