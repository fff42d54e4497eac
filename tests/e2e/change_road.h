// The shape of one road of change in the end-to-end fault table: each family of roads keeps
// its own header of road factories, and the table lists one row per road under every fault.
#pragma once

#include <QPushButton>
#include <QString>

#include <algorithm>
#include <functional>

#include "app/app_controller.h"
#include "support/client_under_test.h"
#include "widgets/app_dialog.h"

namespace test_change_faults {

// One road of change: where it is asked, how its dialog is filled, and how many records of the
// server's list are the one that row made.
struct Road {
    QString page;   // the navigation entry
    QString route;  // the route its change is sent on
    std::function<QPushButton*(ClientUnderTest&)> newButton;
    // Fills the dialog with the record `name`; its save button.
    std::function<QPushButton*(FormDialogBase*, const QString& name)> fill;
    std::function<QCoro::Task<void>(AppController&)> reload;
    std::function<qsizetype(const AppController&, const QString& name)> count;
};

template <typename List, typename Key>
qsizetype countOf(const List& records, Key key, const QString& name) {
    return std::count_if(records.cbegin(), records.cend(),
                         [&](const auto& record) { return key(record) == name; });
}

// What the user is told once the change is over.
enum class Told { recorded, answerLostListShowsIt };
}  // namespace test_change_faults
