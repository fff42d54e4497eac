#pragma once

// The mouse wheel over a dropdown scrolls what it sits in, as though it were not there; only its
// open list takes the wheel. Spin boxes and date fields change on the wheel only while they have
// the focus, and otherwise let it scroll past them too. One filter on the application does this
// for every such field, made anywhere.
namespace WheelGuard {

// Installs the filter on the application; the root calls it before it builds any widget, and
// a second call does nothing. It also stops the wheel from giving these fields the focus.
void install();

}  // namespace WheelGuard
