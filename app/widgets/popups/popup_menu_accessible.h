#pragma once

// What a screen reader reads of a CommonPopupMenu: a popup menu whose
// children are the rows of its top panel only (the panels behind are
// hidden). Each row is a button named by its label, unavailable without an
// action or children, checkable and checked as its item says, with a popup
// when it has children, focused where the keyboard stands, its press action
// choosing it. Row interfaces are made when asked for; once the top panel
// changes they answer as invalid, and they go with the menu.
//
// The menu tells opening and closing and each keyboard move; nothing is sent
// while no assistive technology is active.

class CommonPopupMenu;

namespace popupmenuaccessible {

// Installs the factory of the menu's interface (once).
void install();

void opened(CommonPopupMenu *menu);
void closed(CommonPopupMenu *menu);
// The keyboard moved to row `row` of the top panel.
void focusMoved(CommonPopupMenu *menu, int row);

} // namespace popupmenuaccessible
