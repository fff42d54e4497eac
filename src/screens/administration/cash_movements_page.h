#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

#include "models/cash_movement.h"
#include "widgets/back_office_page.h"

class AppController;
class QPushButton;
class RecordList;
class RecordRow;

// The expenses, deposits and withdrawals of the till's cash outside of sales: the latest
// movements as the server lists them, and a new one booked on the current till's open cash
// session.
class CashMovementsPage : public BackOfficePage {
    Q_OBJECT

public:
    explicit CashMovementsPage(AppController& controller, QWidget* parent = nullptr);

    // Later loads come from "تحديث" and the background refresh.
    QCoro::Task<void> load();
    // Asks for a movement and records it.
    QCoro::Task<void> addMovement();

    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* newButton() const { return new_; }
    QWidget* closedCashCard() const { return closedCard_; }
    RecordList* list() const { return list_; }

    // How a type is shown in the list: its colour and icon.
    static QColor typeColor(qint64 movementType);
    static QString typeIcon(qint64 movementType);

protected:
    // The page's content past the header, made by the constructor.
    void buildContent();
    void updateFromController() override;
    QCoro::Task<void> firstLoad() override { return load(); }

private:
    void showMovement(RecordRow* row, const CashMovement& movement);

    QPushButton* refresh_ = nullptr;
    QPushButton* new_ = nullptr;
    QWidget* closedCard_ = nullptr;
    RecordList* list_ = nullptr;
};
