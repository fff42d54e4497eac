#pragma once

// The shared toolkit of every page, one element per file pair: cards, page header, statistic
// card, empty state, pills, buttons, and the dialog, notice, field, label and layout classes.
// Pages include this header; an element's own header serves a file that needs only it.

#include "theme/app_icons.h"
#include "theme/app_paint.h"
#include "theme/app_theme.h"
#include "widgets/app_card.h"
#include "widgets/app_dialog.h"
#include "widgets/app_empty_state.h"
#include "widgets/app_factories.h"
#include "widgets/app_notice.h"
#include "widgets/app_page_header.h"
#include "widgets/app_section_card.h"
#include "widgets/app_stat_card.h"
#include "widgets/app_text_field.h"
#include "widgets/chip_button.h"
#include "widgets/elided_label.h"
#include "widgets/flow_layout.h"
#include "widgets/number_input.h"
#include "widgets/rounded_panel.h"
#include "widgets/status_pill.h"
#include "widgets/tinted_pill.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <optional>
