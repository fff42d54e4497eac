#pragma once

// Fixes to the toolkit's accessibility interfaces that every window of the client needs, and
// the client's own: switches, chips and segments as check boxes acting on press and toggle
// like a tap, notices as alerts.
namespace AppAccessibility {

// Puts the client's own interfaces ahead of Qt's; the root calls it, a second call does nothing.
void install();

}  // namespace AppAccessibility
