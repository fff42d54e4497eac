#pragma once

class AppTextField;

// The password fields of the account dialogs (a new account, a new password).

// Makes the field a password's: read left to right, hidden, never offered to input helpers.
void makePasswordEditor(AppTextField* field);
// Empties the field, and the editor's undo history with it.
void clearPassword(AppTextField* field);
