#pragma once

// Fixes to the toolkit's accessibility interfaces that every window of the client needs.
namespace AppAccessibility {

// Puts the client's own interfaces ahead of Qt's; the root calls it, a second call does nothing.
void install();

}  // namespace AppAccessibility
