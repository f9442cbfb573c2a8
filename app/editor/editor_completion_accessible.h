#pragma once

// What a screen reader reads of the completion list: a list whose items are
// its rows, each named by its label with its detail as description, the
// selected one marked selected, at the place it is drawn.

namespace editorcompletionaccessible {

// Installs the factory of the popup's interface (once).
void install();

} // namespace editorcompletionaccessible
