#pragma once

// Dropdowns, spin boxes and date fields change on the mouse wheel only while they have the
// focus; otherwise the wheel scrolls what they sit in, as though they were not there. One
// filter on the application does this for every such field, made anywhere.
namespace WheelGuard {

// Installs the filter on the application; the root calls it before it builds any widget, and
// a second call does nothing. It also stops the wheel from giving these fields the focus.
void install();

}  // namespace WheelGuard
