#!/usr/bin/env bash
# Moves the widget kit (app/widgets) and the UI toolkit (platform/ui), and the
# tests that mirror them, into folders by kind, from the table below; then
# rewrites every path to a moved file (includes, CMake, scripts, README),
# the CMake folder lists of the kit's libraries and test programs, and the
# toolkit's folder list of scripts/check-layers.sh.
#
#   scripts/move-kit-into-folders.sh     run at the root of a checkout, once;
#   the script goes with the move it makes (delete it in the same commit)
#
# Every file found under app/widgets, platform/ui, tests/widgets and
# tests/platform/ui must have a line in the table (a file added since the
# table was written stops the run before anything moves). A second run
# refuses: the destinations exist then.
#
# Table: "@ <base>" sets the folder both columns are relative to; a line is
# "<file> <destination>", "=" for a file that stays where it is.
set -euo pipefail

read -r -d '' TABLE <<'TABLE_END' || true
@ app/widgets
accessibility.cpp                        accessibility/accessibility.cpp
accessibility.h                          accessibility/accessibility.h
activate_box.cpp                         boxes/activate_box.cpp
activate_box.h                           boxes/activate_box.h
animated_entries.cpp                     lists/animated_entries.cpp
animated_entries.h                       lists/animated_entries.h
animated_visibility.cpp                  boxes/animated_visibility.cpp
animated_visibility.h                    boxes/animated_visibility.h
button_style.cpp                         style/button_style.cpp
button_style.h                           style/button_style.h
buttons.cpp                              buttons/buttons.cpp
buttons.h                                buttons/buttons.h
card.cpp                                 cards/card.cpp
card.h                                   cards/card.h
caret_popup.cpp                          popups/caret_popup.cpp
caret_popup.h                            popups/caret_popup.h
chart.cpp                                charts/chart.cpp
chart.h                                  charts/chart.h
chip.cpp                                 chips/chip.cpp
chip.h                                   chips/chip.h
collapsible_section.cpp                  lists/collapsible_section.cpp
collapsible_section.h                    lists/collapsible_section.h
config_item.cpp                          core_options/config_item.cpp
config_item.h                            core_options/config_item.h
config_validators.cpp                    core_options/config_validators.cpp
config_validators.h                      core_options/config_validators.h
context_menu.cpp                         popups/context_menu.cpp
context_menu.h                           popups/context_menu.h
corner_ribbon.cpp                        scaffold/corner_ribbon.cpp
corner_ribbon.h                          scaffold/corner_ribbon.h
defer_pointer.cpp                        boxes/defer_pointer.cpp
defer_pointer.h                          boxes/defer_pointer.h
delay_color.cpp                          proxy/delay_color.cpp
delay_color.h                            proxy/delay_color.h
dialog.cpp                               dialogs/dialog.cpp
dialog.h                                 dialogs/dialog.h
dialog_input.cpp                         dialogs/dialog_input.cpp
dialog_named_url.cpp                     dialogs/dialog_named_url.cpp
dialog_parts.h                           dialogs/dialog_parts.h
edit_view.cpp                            lists/edit_view.cpp
edit_view.h                              lists/edit_view.h
effect.cpp                               boxes/effect.cpp
effect.h                                 boxes/effect.h
emoji_runs.cpp                           text/emoji_runs.cpp
emoji_runs.h                             text/emoji_runs.h
empty_illustration.cpp                   feedback/empty_illustration.cpp
empty_illustration.h                     feedback/empty_illustration.h
entry_dialog.cpp                         dialogs/entry_dialog.cpp
entry_dialog.h                           dialogs/entry_dialog.h
expand_icon.cpp                          lists/expand_icon.cpp
expand_icon.h                            lists/expand_icon.h
fade_box.cpp                             boxes/fade_box.cpp
fade_box.h                               boxes/fade_box.h
floating_scroll_bar.cpp                  scroll/floating_scroll_bar.cpp
floating_scroll_bar.h                    scroll/floating_scroll_bar.h
grid.cpp                                 grid/grid.cpp
grid.h                                   grid/grid.h
haptics.cpp                              feedback/haptics.cpp
haptics.h                                feedback/haptics.h
icon_bytes_cache.cpp                     pictures/icon_bytes_cache.cpp
icon_bytes_cache.h                       pictures/icon_bytes_cache.h
inherited.h                              scaffold/inherited.h
input.cpp                                inputs/input.cpp
input.h                                  inputs/input.h
keyed_animated_list.cpp                  lists/keyed_animated_list.cpp
keyed_animated_list.h                    lists/keyed_animated_list.h
kit_curves.cpp                           style/kit_curves.cpp
kit_curves.h                             style/kit_curves.h
layout.cpp                               style/widgets_layout.cpp
layout.h                                 style/widgets_layout.h
list.cpp                                 lists/settings_rows.cpp
list.h                                   lists/settings_rows.h
list/keyed_runs.cpp                      lists/keyed_runs.cpp
list/keyed_runs.h                        lists/keyed_runs.h
list/painted_list.cpp                    lists/painted_list.cpp
list/painted_list.h                      lists/painted_list.h
list/row_extents.cpp                     lists/row_extents.cpp
list/row_extents.h                       lists/row_extents.h
list/row_separator.cpp                   lists/row_separator.cpp
list/row_separator.h                     lists/row_separator.h
list/pinned_strip.cpp                    lists/pinned_strip.cpp
list/pinned_strip.h                      lists/pinned_strip.h
list/provider_row.cpp                    proxy/provider_row.cpp
list/provider_row.h                      proxy/provider_row.h
list/proxy_geometry.cpp                  proxy/proxy_geometry.cpp
list/proxy_geometry.h                    proxy/proxy_geometry.h
list_selected.cpp                        lists/list_selected.cpp
list_selected.h                          lists/list_selected.h
loading.cpp                              feedback/loading.cpp
loading.h                                feedback/loading.h
monospace.cpp                            text/monospace.cpp
monospace.h                              text/monospace.h
motion_grid.cpp                          grid/motion_grid.cpp
motion_grid.h                            grid/motion_grid.h
navigation.cpp                           navigation/widgets_navigation.cpp
navigation.h                             navigation/widgets_navigation.h
navigation/bar_gesture.cpp               =
navigation/bar_gesture.h                 =
navigation/dock_geometry.cpp             =
navigation/dock_geometry.h               =
navigation/floating_navigation_bar.cpp   =
navigation/floating_navigation_bar.h     =
navigation/lens_tint.cpp                 =
navigation/lens_tint.h                   =
navigation/navigation_dock.cpp           =
navigation/navigation_dock.h             =
navigation/navigation_dock_destination.h =
navigation/navigation_sidebar.cpp        =
navigation/navigation_sidebar.h          =
navigation/sidebar_metrics.cpp           =
navigation/sidebar_metrics.h             =
navigation/sidebar_pane.cpp              =
navigation/sidebar_pane.h                =
null_status.cpp                          feedback/null_status.cpp
null_status.h                            feedback/null_status.h
page_routes.cpp                          navigation/page_routes.cpp
page_routes.h                            navigation/page_routes.h
page_storage.cpp                         scroll/page_storage.cpp
page_storage.h                           scroll/page_storage.h
paged_sheet.cpp                          sheets/paged_sheet.cpp
paged_sheet.h                            sheets/paged_sheet.h
palette.cpp                              inputs/palette.cpp
palette.h                                inputs/palette.h
polling.cpp                              clock/polling.cpp
polling.h                                clock/polling.h
popup.cpp                                popups/popup.cpp
popup.h                                  popups/popup.h
popup_box.cpp                            popups/popup_box.cpp
popup_box.h                              popups/popup_box.h
popup_menu.cpp                           popups/popup_menu.cpp
popup_menu.h                             popups/popup_menu.h
popup_placement.cpp                      popups/popup_placement.cpp
popup_placement.h                        popups/popup_placement.h
record.cpp                               lists/record_rows.cpp
record.h                                 lists/record_rows.h
scaffold/actions.cpp                     =
scaffold/actions.h                       =
scaffold/actions_row.cpp                 =
scaffold/actions_row.h                   =
scaffold/app_bar_action_button.cpp       =
scaffold/app_bar_action_button.h         =
scaffold/app_bar_clearance.cpp           =
scaffold/frame_form.cpp                  =
scaffold/frame_form.h                    =
scaffold/frame_parts.h                   =
scaffold/keyword_chips.cpp               =
scaffold/keyword_chips.h                 =
scaffold/scaffold.cpp                    =
scaffold/scaffold.h                      =
scaffold/search_field.cpp                =
scaffold/search_field.h                  =
scaffold/search_mode.cpp                 =
scaffold/search_mode.h                   =
scaffold/window_controls.h               =
scroll.cpp                               scroll/scroll.cpp
scroll.h                                 scroll/scroll.h
scroll_bar.cpp                           scroll/scroll_bar.cpp
scroll_bar.h                             scroll/scroll_bar.h
scroll_behavior.cpp                      scroll/scroll_behavior.cpp
scroll_behavior.h                        scroll/scroll_behavior.h
scroll_to_end.cpp                        scroll/scroll_to_end.cpp
scroll_to_end.h                          scroll/scroll_to_end.h
setting.cpp                              cards/setting.cpp
setting.h                                cards/setting.h
sheet.cpp                                sheets/sheet.cpp
sheet.h                                  sheets/sheet.h
sheet_header.cpp                         sheets/sheet_header.cpp
sheet_header.h                           sheets/sheet_header.h
sheet_navigator.cpp                      sheets/sheet_navigator.cpp
sheet_navigator.h                        sheets/sheet_navigator.h
side_sheet.cpp                           sheets/side_sheet.cpp
side_sheet.h                             sheets/side_sheet.h
skeleton_text.cpp                        feedback/skeleton_text.cpp
skeleton_text.h                          feedback/skeleton_text.h
slider.cpp                               inputs/slider.cpp
slider.h                                 inputs/slider.h
snap_sheet.cpp                           sheets/snap_sheet.cpp
snap_sheet.h                             sheets/snap_sheet.h
snapshot.cpp                             boxes/snapshot.cpp
snapshot.h                               boxes/snapshot.h
sort_handle.cpp                          lists/sort_handle.cpp
sort_handle.h                            lists/sort_handle.h
sortable.cpp                             lists/sortable.cpp
sortable.h                               lists/sortable.h
source_icon.cpp                          pictures/source_icon.cpp
source_icon.h                            pictures/source_icon.h
subscription_info.cpp                    profile/subscription_info_view.cpp
subscription_info.h                      profile/subscription_info_view.h
super_grid.cpp                           grid/super_grid.cpp
super_grid.h                             grid/super_grid.h
super_grid_badge.cpp                     grid/super_grid_badge.cpp
super_grid_badge.h                       grid/super_grid_badge.h
super_grid_flight.cpp                    grid/super_grid_flight.cpp
super_grid_flight.h                      grid/super_grid_flight.h
super_grid_motion.cpp                    grid/super_grid_motion.cpp
super_grid_motion.h                      grid/super_grid_motion.h
super_grid_order.cpp                     grid/super_grid_order.cpp
super_grid_order.h                       grid/super_grid_order.h
super_grid_paint.cpp                     grid/super_grid_paint.cpp
super_grid_paint.h                       grid/super_grid_paint.h
super_grid_reveal.cpp                    grid/super_grid_reveal.cpp
super_grid_reveal.h                      grid/super_grid_reveal.h
super_reorderable_list.cpp               lists/super_reorderable_list.cpp
super_reorderable_list.h                 lists/super_reorderable_list.h
tabs/scrollable_tab_bar.cpp              =
tabs/scrollable_tab_bar.h                =
tabs/tab_controller.cpp                  =
tabs/tab_controller.h                    =
target_icon.cpp                          pictures/target_icon.cpp
target_icon.h                            pictures/target_icon.h
text.cpp                                 text/text.cpp
text.h                                   text/text.h
text_block.cpp                           text/text_block.cpp
text_block.h                             text/text_block.h
text_loupe.cpp                           text/text_loupe.cpp
text_loupe.h                             text/text_loupe.h
theme_box.cpp                            buttons/theme_box.cpp
theme_box.h                              buttons/theme_box.h
tooltip.cpp                              popups/tooltip.cpp
tooltip.h                                popups/tooltip.h
wall_clock.cpp                           clock/wall_clock.cpp
wall_clock.h                             clock/wall_clock.h
window_header_bar.cpp                    scaffold/window_header_bar.cpp
window_header_bar.h                      scaffold/window_header_bar.h
@ platform/ui
animation.cpp                            motion/animation.cpp
animation.h                              motion/animation.h
app_lifecycle.cpp                        scope/app_lifecycle.cpp
app_lifecycle.h                          scope/app_lifecycle.h
app_shape.cpp                            shapes/app_shape.cpp
app_shape.h                              shapes/app_shape.h
await_answer.h                           route/await_answer.h
box_blur.cpp                             shapes/box_blur.cpp
box_blur.h                               shapes/box_blur.h
box_shadow.cpp                           shapes/box_shadow.cpp
box_shadow.h                             shapes/box_shadow.h
colors.cpp                               look/colors.cpp
colors.h                                 look/colors.h
common_theme.cpp                         look/common_theme.cpp
common_theme.h                           look/common_theme.h
control.cpp                              controls/control.cpp
control.h                                controls/control.h
curved_animation.cpp                     motion/curved_animation.cpp
curved_animation.h                       motion/curved_animation.h
curves.cpp                               motion/curves.cpp
curves.h                                 motion/curves.h
deferred_push.h                          route/deferred_push.h
drag_back.cpp                            route/drag_back.cpp
drag_back.h                              route/drag_back.h
drag_recognizer.cpp                      controls/drag_recognizer.cpp
drag_recognizer.h                        controls/drag_recognizer.h
edge_auto_scroller.cpp                   scroll/edge_auto_scroller.cpp
edge_auto_scroller.h                     scroll/edge_auto_scroller.h
elastic_press.cpp                        controls/elastic_press.cpp
elastic_press.h                          controls/elastic_press.h
focus_highlight.cpp                      focus/focus_highlight.cpp
focus_highlight.h                        focus/focus_highlight.h
frame_ticker.cpp                         motion/frame_ticker.cpp
frame_ticker.h                           motion/frame_ticker.h
horizontal_drag.cpp                      controls/horizontal_drag.cpp
horizontal_drag.h                        controls/horizontal_drag.h
input_border.cpp                         shapes/input_border.cpp
input_border.h                           shapes/input_border.h
keep_scope.cpp                           route/keep_scope.cpp
keep_scope.h                             route/keep_scope.h
keyboard_inset.cpp                       scope/keyboard_inset.cpp
keyboard_inset.h                         scope/keyboard_inset.h
keyboard_inset_hold.cpp                  scope/keyboard_inset_hold.cpp
keyboard_inset_hold.h                    scope/keyboard_inset_hold.h
layout.cpp                               look/ui_layout.cpp
layout.h                                 look/ui_layout.h
look.cpp                                 look/look.cpp
look.h                                   look/look.h
look_styles.cpp                          look/look_styles.cpp
look_styles.h                            look/look_styles.h
measure.cpp                              look/measure.cpp
measure.h                                look/measure.h
modal_route.cpp                          route/modal_route.cpp
modal_route.h                            route/modal_route.h
motion.cpp                               motion/motion.cpp
motion.h                                 motion/motion.h
navigation.cpp                           route/ui_navigation.cpp
navigation.h                             route/ui_navigation.h
navigator.cpp                            route/navigator.cpp
navigator.h                              route/navigator.h
navigator_resizable.cpp                  route/navigator_resizable.cpp
navigator_resizable.h                    route/navigator_resizable.h
open_container.cpp                       route/open_container.cpp
open_container.h                         route/open_container.h
page_focus.cpp                           focus/page_focus.cpp
page_focus.h                             focus/page_focus.h
pop_scope.cpp                            route/pop_scope.cpp
pop_scope.h                              route/pop_scope.h
popup_springs.cpp                        motion/popup_springs.cpp
popup_springs.h                          motion/popup_springs.h
remote_focus.cpp                         focus/remote_focus.cpp
remote_focus.h                           focus/remote_focus.h
remote_keys.h                            focus/remote_keys.h
root_navigator.cpp                       route/root_navigator.cpp
root_navigator.h                         route/root_navigator.h
route.cpp                                route/route.cpp
route.h                                  route/route.h
route_motion.cpp                         route/route_motion.cpp
route_motion.h                           route/route_motion.h
scope.cpp                                scope/scope.cpp
scope.h                                  scope/scope.h
scopes.cpp                               scope/scopes.cpp
scopes.h                                 scope/scopes.h
scroll_animation.cpp                     scroll/scroll_animation.cpp
scroll_animation.h                       scroll/scroll_animation.h
scroll_physics.cpp                       scroll/scroll_physics.cpp
scroll_physics.h                         scroll/scroll_physics.h
scroll_position.cpp                      scroll/scroll_position.cpp
scroll_position.h                        scroll/scroll_position.h
shapes/morph.cpp                         =
shapes/morph.h                           =
shapes/rounded_polygon.cpp               =
shapes/rounded_polygon.h                 =
shapes/shape_set.cpp                     =
shapes/shape_set.h                       =
shared_axis.cpp                          route/shared_axis.cpp
shared_axis.h                            route/shared_axis.h
spring.cpp                               motion/spring.cpp
spring.h                                 motion/spring.h
spring_motion.cpp                        motion/spring_motion.cpp
spring_motion.h                          motion/spring_motion.h
text_style.cpp                           look/text_style.cpp
text_style.h                             look/text_style.h
theme_context.h                          look/theme_context.h
unbounded_animation.cpp                  motion/unbounded_animation.cpp
unbounded_animation.h                    motion/unbounded_animation.h
view.cpp                                 controls/view.cpp
view.h                                   controls/view.h
widget_states.cpp                        controls/widget_states.cpp
widget_states.h                          controls/widget_states.h
window_overlay.cpp                       route/window_overlay.cpp
window_overlay.h                         route/window_overlay.h
@ tests/widgets
animated_entries_test.cpp                lists/animated_entries_test.cpp
bar_gesture_test.cpp                     navigation/bar_gesture_test.cpp
busy_screens_test.cpp                    feedback/busy_screens_test.cpp
buttons_screens_test.cpp                 buttons/buttons_screens_test.cpp
buttons_test.cpp                         buttons/buttons_test.cpp
card_test.cpp                            cards/card_test.cpp
chart_test.cpp                           charts/chart_test.cpp
chip_test.cpp                            chips/chip_test.cpp
defer_pointer_test.cpp                   boxes/defer_pointer_test.cpp
dialog_named_url_test.cpp                dialogs/dialog_named_url_test.cpp
dialog_screens_test.cpp                  dialogs/dialog_screens_test.cpp
dialog_test.cpp                          dialogs/dialog_test.cpp
dialog_test_support.h                    dialogs/dialog_test_support.h
dock_geometry_test.cpp                   navigation/dock_geometry_test.cpp
drag_back_screens_test.cpp               navigation/drag_back_screens_test.cpp
drag_back_test.cpp                       navigation/drag_back_test.cpp
empty_illustration_test.cpp              feedback/empty_illustration_test.cpp
entries/collapsible_section_test.cpp     lists/collapsible_section_test.cpp
entries/config_item_test.cpp             core_options/config_item_test.cpp
entries/config_item_test_support.h       core_options/config_item_test_support.h
entries/config_validators_test.cpp       core_options/config_validators_test.cpp
entries/edit_view_test.cpp               lists/edit_view_test.cpp
entries/edit_view_test_support.h         lists/edit_view_test_support.h
entries/entries_screens_test.cpp         lists/entries_screens_test.cpp
entries/entry_dialog_test.cpp            dialogs/entry_dialog_test.cpp
expand_icon_test.cpp                     lists/expand_icon_test.cpp
fade_box_test.cpp                        boxes/fade_box_test.cpp
floating_bar_test_support.h              navigation/floating_bar_test_support.h
floating_navigation_bar_test.cpp         navigation/floating_navigation_bar_test.cpp
floating_scroll_bar_test.cpp             scroll/floating_scroll_bar_test.cpp
grid_screens_test.cpp                    grid/grid_screens_test.cpp
grid_test.cpp                            grid/grid_test.cpp
haptics_test.cpp                         feedback/haptics_test.cpp
input_test.cpp                           inputs/input_test.cpp
keyed_animated_list_test.cpp             lists/keyed_animated_list_test.cpp
kit_test_support.h                       =
kit_text_screens_test.cpp                text/kit_text_screens_test.cpp
lens_tint_test.cpp                       navigation/lens_tint_test.cpp
list_item_test.cpp                       lists/list_item_test.cpp
list_screens_test.cpp                    lists/list_screens_test.cpp
list_test.cpp                            lists/settings_rows_test.cpp
loading_test.cpp                         feedback/circle_loading_test.cpp
look_test.cpp                            style/look_test.cpp
motion_grid_test.cpp                     grid/motion_grid_test.cpp
navigation_dock_scopes_test.cpp          navigation/navigation_dock_scopes_test.cpp
navigation_dock_screens_test.cpp         navigation/navigation_dock_screens_test.cpp
navigation_dock_test.cpp                 navigation/navigation_dock_test.cpp
navigation_sidebar_test.cpp              navigation/navigation_sidebar_test.cpp
navigation_test.cpp                      navigation/widgets_navigation_test.cpp
null_status_test.cpp                     feedback/null_status_test.cpp
open_container_screens_test.cpp          navigation/open_container_screens_test.cpp
page_routes_test.cpp                     navigation/page_routes_test.cpp
page_storage_test.cpp                    scroll/page_storage_test.cpp
painted_list_test.cpp                    lists/painted_list_test.cpp
palette_test.cpp                         inputs/palette_test.cpp
pictures/icon_bytes_cache_test.cpp       =
pictures/icon_outside_input_test.cpp     =
pictures/picture_test_support.h          =
pictures/pictures_screens_test.cpp       =
pictures/source_icon_test.cpp            =
pictures/subscription_info_test.cpp      profile/subscription_info_view_test.cpp
pictures/target_icon_test.cpp            =
pictures/target_icon_widget_test.cpp     =
polling_test.cpp                         clock/polling_test.cpp
popup_box_test.cpp                       popups/popup_box_test.cpp
popup_menu_test.cpp                      popups/popup_menu_test.cpp
popup_placement_test.cpp                 popups/popup_placement_test.cpp
popup_route_test.cpp                     popups/popup_route_test.cpp
popup_screens_test.cpp                   popups/popup_screens_test.cpp
popup_test_support.h                     popups/popup_test_support.h
record_screens_test.cpp                  lists/record_screens_test.cpp
record_test.cpp                          lists/record_rows_test.cpp
reorder_test_support.h                   lists/reorder_test_support.h
row_extents_test.cpp                     lists/row_extents_test.cpp
scaffold/actions_row_test.cpp            =
scaffold/actions_test.cpp                =
scaffold/app_bar_action_button_test.cpp  =
scaffold/app_bar_clearance_test.cpp      =
scaffold/frame_form_test.cpp             =
scaffold/frame_scene.h                   =
scaffold/keyword_chips_test.cpp          =
scaffold/scaffold_screens_test.cpp       =
scaffold/scaffold_test.cpp               =
scaffold/search_mode_test.cpp            =
scroll_bar_screens_test.cpp              scroll/scroll_bar_screens_test.cpp
scroll_bar_test.cpp                      scroll/scroll_bar_test.cpp
scroll_bar_test_support.h                scroll/scroll_bar_test_support.h
scroll_to_end_test.cpp                   scroll/scroll_to_end_test.cpp
sheet_navigator_test.cpp                 sheets/sheet_navigator_test.cpp
sheet_scroll_test.cpp                    sheets/sheet_scroll_test.cpp
sheet_test_support.h                     sheets/sheet_test_support.h
side_sheet_screens_test.cpp              sheets/side_sheet_screens_test.cpp
side_sheet_test.cpp                      sheets/side_sheet_test.cpp
sidebar_focus_test.cpp                   navigation/sidebar_focus_test.cpp
sidebar_metrics_test.cpp                 navigation/sidebar_metrics_test.cpp
sidebar_screens_test.cpp                 navigation/sidebar_screens_test.cpp
sidebar_test_support.h                   navigation/sidebar_test_support.h
skeleton_visibility_test.cpp             feedback/skeleton_visibility_test.cpp
slider_test.cpp                          inputs/slider_test.cpp
snap_sheet_extent_test.cpp               sheets/snap_sheet_extent_test.cpp
snap_sheet_route_test.cpp                sheets/snap_sheet_route_test.cpp
snap_sheet_screens_test.cpp              sheets/snap_sheet_screens_test.cpp
sort_handle_test.cpp                     lists/sort_handle_test.cpp
sortable_screens_test.cpp                lists/sortable_screens_test.cpp
sortable_test.cpp                        lists/sortable_test.cpp
super_grid_badge_test.cpp                grid/super_grid_badge_test.cpp
super_grid_flight_test.cpp               grid/super_grid_flight_test.cpp
super_grid_motion_test.cpp               grid/super_grid_motion_test.cpp
super_grid_order_test.cpp                grid/super_grid_order_test.cpp
super_grid_paint_test.cpp                grid/super_grid_paint_test.cpp
super_grid_reveal_test.cpp               grid/super_grid_reveal_test.cpp
super_grid_screens_test.cpp              grid/super_grid_screens_test.cpp
super_grid_test.cpp                      grid/super_grid_test.cpp
super_grid_test_cards.h                  grid/super_grid_test_cards.h
super_grid_test_support.h                grid/super_grid_test_support.h
super_reorderable_list_test.cpp          lists/super_reorderable_list_test.cpp
tabs/scrollable_tab_bar_test.cpp         =
tabs/tab_controller_test.cpp             =
text_test.cpp                            text/text_test.cpp
theme_box_test.cpp                       buttons/theme_box_test.cpp
transition_screenshot_test.cpp           navigation/transition_screenshot_test.cpp
@ tests/platform/ui
animation_test.cpp                       motion/animation_test.cpp
app_shape_test.cpp                       shapes/app_shape_test.cpp
await_answer_test.cpp                    route/await_answer_test.cpp
colors_test.cpp                          look/colors_test.cpp
common_theme_test.cpp                    look/common_theme_test.cpp
control_test.cpp                         controls/control_test.cpp
curved_animation_test.cpp                motion/curved_animation_test.cpp
drag_pointer.h                           =
drag_recognizer_test.cpp                 controls/drag_recognizer_test.cpp
elastic_press_test.cpp                   controls/elastic_press_test.cpp
focus_highlight_test.cpp                 focus/focus_highlight_test.cpp
frame_ticker_test.cpp                    motion/frame_ticker_test.cpp
keep_scope_test.cpp                      route/keep_scope_test.cpp
keyboard_inset_hold_test.cpp             scope/keyboard_inset_hold_test.cpp
measure_test.cpp                         look/measure_test.cpp
modal_route_test.cpp                     route/modal_route_test.cpp
navigation_test.cpp                      route/ui_navigation_test.cpp
navigator_resizable_test.cpp             route/navigator_resizable_test.cpp
navigator_test.cpp                       route/navigator_test.cpp
open_container_test.cpp                  route/open_container_test.cpp
page_traversal_test.cpp                  focus/page_traversal_test.cpp
pop_scope_test.cpp                       route/pop_scope_test.cpp
popup_motion_test.cpp                    motion/popup_motion_test.cpp
route_motion_test.cpp                    route/route_motion_test.cpp
scope_test.cpp                           scope/scope_test.cpp
scroll_motion_test.cpp                   scroll/scroll_motion_test.cpp
scroll_physics_test.cpp                  scroll/scroll_physics_test.cpp
shapes/shapes_test.cpp                   =
spring_motion_test.cpp                   motion/spring_motion_test.cpp
spring_test.cpp                          motion/spring_test.cpp
text_style_test.cpp                      look/text_style_test.cpp
ui_test_support.h                        =
unbounded_animation_test.cpp             motion/unbounded_animation_test.cpp
view_test.cpp                            controls/view_test.cpp
widget_states_test.cpp                   controls/widget_states_test.cpp
window_overlay_test.cpp                  route/window_overlay_test.cpp
# The page table beside the two kit navigation files: one base name each.
@ app/pages/navigation
navigation.cpp                           pages_navigation.cpp
navigation.h                             pages_navigation.h
TABLE_END

# Folders whose every file the table must hold.
COVERED="app/widgets platform/ui tests/widgets tests/platform/ui"
# Kit test folders built by test programs of their own (not widgets_tests).
OWN_TEST_PROGRAMS="scaffold pictures profile"

die() { echo "kitmove: $*" >&2; exit 1; }
say() { echo "kitmove: $*"; }

[[ -d .git || -f .git ]] && [[ -d app/widgets && -d platform/ui ]] \
  || die "run me at the root of a Larkmoor checkout"

# --- read the table -------------------------------------------------------
declare -a SRC=() DST=()
declare -A SEEN=()
base=""
while read -r a b rest; do
  [[ -z "${a:-}" || "$a" == \#* ]] && continue
  if [[ "$a" == "@" ]]; then base=$b; continue; fi
  [[ -n "$base" && -n "${b:-}" && -z "${rest:-}" ]] || die "bad table line: $a $b $rest"
  src="$base/$a"
  if [[ "$b" == "=" ]]; then dst=$src; else dst="$base/$b"; fi
  [[ -z "${SEEN[$src]-}" ]] || die "the table names $src twice"
  SEEN[$src]=1
  SRC+=("$src"); DST+=("$dst")
done <<<"$TABLE"

# --- checks before anything moves ------------------------------------------
declare -A TARGET=()
for i in "${!SRC[@]}"; do
  s=${SRC[$i]} d=${DST[$i]}
  [[ "$s" == "$d" ]] && continue
  [[ -z "${TARGET[$d]-}" ]] || die "two files of the table move to $d"
  TARGET[$d]=1
  if [[ -e "$d" ]]; then
    die "$d exists already: the kit was moved before (this script runs once)"
  fi
  [[ -f "$s" ]] || die "$s is in the table but not in the tree"
done

missing=()
while IFS= read -r f; do
  [[ -n "${SEEN[$f]-}" ]] || missing+=("$f")
done < <(find $COVERED -type f | sort)
if (( ${#missing[@]} )); then
  printf 'kitmove: not in the table (give each a line and a folder by kind):\n' >&2
  printf '  %s\n' "${missing[@]}" >&2
  exit 1
fi
untracked=$(git ls-files --others --exclude-standard -- $COVERED)
[[ -z "$untracked" ]] || die "untracked files under the kit (git add them first): $untracked"

# Base names of sources after the move: those of the kit must be unique.
declare -A MOVED=()
for i in "${!SRC[@]}"; do MOVED[${SRC[$i]}]=${DST[$i]}; done
after=$(git ls-files -- '*.h' '*.cpp' | while IFS= read -r f; do echo "${MOVED[$f]-$f}"; done)
dups=$(sed 's|.*/||' <<<"$after" | sort | uniq -d)
kit_dups=""
other_dups=""
for name in $dups; do
  paths=$(grep -E "(^|/)${name//./\\.}\$" <<<"$after" | tr '\n' ' ')
  if grep -qE '(^| )(app/widgets|platform/ui|tests/widgets|tests/platform/ui)/' <<<"$paths"; then
    kit_dups+="  $name: $paths"$'\n'
  else
    other_dups+="  $name: $paths"$'\n'
  fi
done
[[ -z "$kit_dups" ]] || die "base names of the kit would not be unique:"$'\n'"$kit_dups"

if git grep -nE '#[[:space:]]*include[[:space:]]*"(app/widgets|platform/ui)/' -- external >/dev/null; then
  say "warning: external/ includes the kit (the stand-ins share no code with the app):"
  git grep -nE '#[[:space:]]*include[[:space:]]*"(app/widgets|platform/ui)/' -- external
fi

# --- move -----------------------------------------------------------------
moves=0
for i in "${!SRC[@]}"; do
  s=${SRC[$i]} d=${DST[$i]}
  [[ "$s" == "$d" ]] && continue
  mkdir -p "${d%/*}"
  git mv "$s" "$d"
  echo "  moved $s -> $d"
  moves=$((moves + 1))
done
say "moved $moves files"
# Folders left empty by the moves (git keeps no empty folders).
find $COVERED app/pages/navigation tests/pages/navigation -depth -type d -empty -delete 2>/dev/null || true

# --- rewrite paths ----------------------------------------------------------
map=$(mktemp)
trap 'rm -f "$map"' EXIT
for i in "${!SRC[@]}"; do
  [[ "${SRC[$i]}" == "${DST[$i]}" ]] || printf '%s\t%s\n' "${SRC[$i]}" "${DST[$i]}"
done >"$map"

mapfile -t texts < <(git grep -lIE '(app|platform|tests)/' -- . ':!*.png' ':!*.svg' || true)
rewritten=0
if (( ${#texts[@]} )); then
  rewritten=$(KITMOVE_MAP="$map" perl -e '
    open my $m, "<", $ENV{KITMOVE_MAP} or die; my %to;
    while (<$m>) { chomp; my ($a, $b) = split /\t/; $to{$a} = $b; }
    my $files = 0;
    for my $f (@ARGV) {
      open my $in, "<", $f or next; local $/; my $text = <$in>; close $in;
      my $before = $text;
      $text =~ s{(?<![\w.-])((?:app|platform|tests)/[\w./-]+?\.(?:h|cpp))(?!\w|\.\w)}
                { exists $to{$1} ? $to{$1} : $1 }ge;
      next if $before eq $text;
      open my $out, ">", $f or die "$f: $!"; print $out $text; close $out;
      print STDERR "  rewrote paths in $f\n";
      $files++;
    }
    print $files;
  ' "${texts[@]}")
fi
say "rewrote paths in $rewritten files"

# --- CMake folder lists -----------------------------------------------------
# replace <file> <perl regex> <replacement>: fails when the text is not there.
replace() {
  local file=$1
  KITMOVE_FROM=$2 KITMOVE_TO=$3 perl -0pi -e '
    my $from = $ENV{KITMOVE_FROM}; my $to = $ENV{KITMOVE_TO};
    s/$from/$to/ or die "not found\n";
  ' "$file" || die "$file: could not find /$2/"
  echo "  updated $file"
}

# Distinct folders (relative to $1) that destinations under $1 land in.
folders_under() {
  local root=$1 d
  for d in "${DST[@]}"; do
    [[ "$d" == "$root"/*/* ]] || continue
    d=${d#"$root"/}; echo "${d%/*}"
  done | sort -u
}

# Wraps words after a prefix at about 110 columns, continuation lines
# indented by $2 spaces.
wrap() {
  local prefix=$1 indent=$2 line word out=""
  shift 2
  line=$prefix
  for word in "$@"; do
    if (( ${#line} + 1 + ${#word} > 110 )); then
      out+="$line"$'\n'; line="$(printf '%*s' "$indent" '')$word"
    else
      [[ "$line" == *" " || -z "$line" ]] && line+="$word" || line+=" $word"
    fi
  done
  printf '%s%s' "$out" "$line"
}

mapfile -t kit_dirs < <(folders_under app/widgets)
mapfile -t ui_dirs < <(folders_under platform/ui | grep -vx shapes)
mapfile -t kit_test_dirs < <(folders_under tests/widgets)
mapfile -t ui_test_dirs < <(folders_under tests/platform/ui | grep -vx shapes)

widgets_dirs=$(wrap "larkmoor_library(larkmoor_widgets DIRS " 2 $(printf 'widgets/%s ' "${kit_dirs[@]}") icons)
replace app/CMakeLists.txt 'larkmoor_library\(larkmoor_widgets DIRS widgets widgets/list widgets/navigation widgets/scaffold widgets/tabs icons' "$widgets_dirs"

replace platform/CMakeLists.txt 'larkmoor_library\(larkmoor_ui_kit\n  DIRS ui\n' \
  "larkmoor_library(larkmoor_ui_kit"$'\n'"$(wrap "  DIRS " 4 $(printf 'ui/%s ' "${ui_dirs[@]}"))"$'\n'
# The surface shapes, the field border, blur and shadow joined the shape
# library (Qt Gui only); the toolkit draws with them.
replace platform/CMakeLists.txt 'target_link_libraries\(larkmoor_ui_kit PUBLIC larkmoor_colour\)' \
  'target_link_libraries(larkmoor_ui_kit PUBLIC larkmoor_colour larkmoor_shapes)'
replace platform/CMakeLists.txt "# Rounded polygons, the kit's expressive shapes and morphs between them.\n# Plain geometry over QtGui paths." \
  "# Rounded polygons, the kit's expressive shapes and morphs between them;"$'\n'"# the superellipse of every surface, the field border, the box blur and the"$'\n'"# box shadow. Plain geometry and images over QtGui."

own_re=" ${OWN_TEST_PROGRAMS} "
widget_test_dirs=()
for d in "${kit_test_dirs[@]}"; do
  [[ "$own_re" == *" ${d%%/*} "* ]] || widget_test_dirs+=("widgets/$d")
done
for d in tabs; do widget_test_dirs+=("widgets/$d"); done
mapfile -t widget_test_dirs < <(printf '%s\n' "${widget_test_dirs[@]}" | sort -u)
replace tests/CMakeLists.txt 'larkmoor_test_program\(ui_kit GUI DIRS platform/ui LIBS larkmoor_ui_kit Qt6::Test\)' \
  "$(wrap "larkmoor_test_program(ui_kit GUI DIRS platform/ui " 2 $(printf 'platform/ui/%s ' "${ui_test_dirs[@]}") LIBS larkmoor_ui_kit Qt6::Test\))"
replace tests/CMakeLists.txt '# The widget kit; its route screenshots land beside the toolkit.s.\nlarkmoor_test_program\(widgets GUI DIRS widgets widgets/tabs LIBS' \
  "# The widget kit, with the entry dialogs, the list and map edit pages, the"$'\n'"# option rows with their checks and the collapsible section; its route"$'\n'"# screenshots land beside the toolkit's."$'\n'"$(wrap "larkmoor_test_program(widgets GUI DIRS widgets " 2 "${widget_test_dirs[@]}" LIBS)"
replace tests/CMakeLists.txt 'larkmoor_test_program\(pictures GUI DIRS widgets/pictures\n' \
  'larkmoor_test_program(pictures GUI DIRS widgets/pictures widgets/profile'$'\n'
replace tests/CMakeLists.txt '# The entry dialogs, the list and map edit pages, the option rows with their\n# checks, and the collapsible section.\nlarkmoor_test_program\(entries GUI DIRS widgets/entries [^\n]*\ntarget_compile_definitions\(entries_tests [^\n]*\n' ''

# --- the layer check ----------------------------------------------------------
replace scripts/check-layers.sh 'layer toolkit        widgets "platform/ui platform/cells_widgets" ""' \
  "$(wrap 'layer toolkit        widgets "platform/ui ' 2 $(printf 'platform/ui/%s ' "${ui_dirs[@]}") 'platform/cells_widgets" ""')"

# --- what is left -------------------------------------------------------------
loose=$(find app/widgets platform/ui -maxdepth 1 -type f)
[[ -z "$loose" ]] || die "files left loose: $loose"
say "app/widgets: $(ls app/widgets | tr '\n' ' ')"
say "platform/ui: $(ls platform/ui | tr '\n' ' ')"
if [[ -n "$other_dups" ]]; then
  say "base names used twice outside the kit (left as they are):"
  printf '%s' "$other_dups"
fi
say "done; review with 'git status' and 'git diff --stat -M', then build and run ctest"
