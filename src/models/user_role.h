#pragma once

#include <QString>
#include <QtGlobal>

// A user's role as the store server numbers it; the wire carries the number. A code the client
// does not know is kept as it came, and answers every question below as no known role would:
// it may sell and see the products, and nothing more.
enum class UserRole : qint64 {
    administrator = 1,
    manager = 2,
    cashier = 3,
    stockManager = 4,
};

// The questions the pages ask of a role.
namespace UserRoles {

// The sale page: everyone but the stock manager.
bool canSell(UserRole role);
// The sales history: the roles that sell at the tills.
bool looksBackAtSales(UserRole role);
// Catalogue changes, scale profiles, stock counts, expiry, suppliers and purchases.
bool worksInBackOffice(UserRole role);
// Returns, cash movements, reports and the account list: the administrator and the manager.
bool managesShop(UserRole role);
bool isAdministrator(UserRole role);
bool isCashier(UserRole role);

}  // namespace UserRoles

// The name of a role; any code outside the four roles reads "مستخدم".
QString userRoleLabel(UserRole role);
