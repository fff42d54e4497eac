/*
 * Loads the three administration lists. Each loader awaits one client request and returns
 * replaceWith's result, so a list changes only when the holder of the RefreshLoad applies it.
 */
#include "app/administration_state.h"

#include "api/api_client.h"

RefreshLoad AdministrationState::loadManagedRegisters(ApiClientPtr client) {
    QList<ManagedRegister> managed = co_await client->getManagedRegisters();
    co_return replaceWith(managedRegisters_, std::move(managed));
}

RefreshLoad AdministrationState::loadUsers(ApiClientPtr client) {
    QList<ManagedUser> users = co_await client->getUsers();
    co_return replaceWith(users_, std::move(users));
}

RefreshLoad AdministrationState::loadDevices(ApiClientPtr client) {
    QList<RegisteredDevice> devices = co_await client->getRegisteredDevices();
    co_return replaceWith(registeredDevices_, std::move(devices));
}
