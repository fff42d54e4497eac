/*
 * Answers which pages a role may use and gives each role its name. A role code outside the four
 * named values fails every equality test below. It can therefore sell, through canSell's
 * inequality, and gets no other access.
 */
#include "models/user_role.h"

namespace UserRoles {

bool canSell(UserRole role) {
    return role != UserRole::stockManager;
}

bool looksBackAtSales(UserRole role) {
    return role == UserRole::administrator || role == UserRole::manager ||
           role == UserRole::cashier;
}

bool worksInBackOffice(UserRole role) {
    return role == UserRole::administrator || role == UserRole::manager ||
           role == UserRole::stockManager;
}

bool managesShop(UserRole role) {
    return role == UserRole::administrator || role == UserRole::manager;
}

bool isAdministrator(UserRole role) {
    return role == UserRole::administrator;
}

bool isCashier(UserRole role) {
    return role == UserRole::cashier;
}

}  // namespace UserRoles

QString userRoleLabel(UserRole role) {
    switch (role) {
        case UserRole::administrator:
            return QStringLiteral("مدير النظام");
        case UserRole::manager:
            return QStringLiteral("مسير");
        case UserRole::cashier:
            return QStringLiteral("كاشير");
        case UserRole::stockManager:
            return QStringLiteral("مسؤول المخزون");
    }
    // Reached for any code outside the four enum values, since the switch returns for each of
    // those.
    return QStringLiteral("مستخدم");
}
