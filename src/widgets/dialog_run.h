#pragma once

#include <QCoro/QCoroTask>

class QDialog;

// What `openAndWait` gives when opening left the dialog neither shown nor finished (a system
// dialog that could not come up): no answer will ever come.
inline constexpr int dialogNotShown = -1;

// Opens a dialog (window-modal, never a nested event loop) and completes with its result once
// it has finished; QDialog::Rejected if it is destroyed first. A dialog that finishes inside
// open() (a native one runs its own loop there) counts too. The caller resumes from the event
// loop, never inside done(), so it may delete the dialog; a caller that touches the dialog
// afterwards holds a QPointer to it.
QCoro::Task<int> openAndWait(QDialog* dialog);
