#pragma once

// The number reader of the dialogs lives with the other number texts in the core.
#include "core/number_text.h"
