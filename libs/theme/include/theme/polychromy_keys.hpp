#pragma once

// The 104 colour keys of a colour theme, in stored order. X(key) is expanded
// once per key, so the record, its reader and its tables cannot drift apart.
#define THEME_POLYCHROMY_COLOR_KEYS(X)                                                                               \
    X(primary) X(secondary) X(danger) X(warning) X(success) X(muted) X(link)                                       \
    X(background) X(foreground) X(border) X(accent) X(accent_foreground) X(muted_foreground) X(popover)            \
    X(popover_foreground) X(ring) X(input) X(primary_foreground) X(secondary_foreground) X(selection) X(caret)     \
    X(overlay)                                                                                                     \
    X(danger_foreground) X(success_foreground) X(warning_foreground) X(info) X(info_foreground)                    \
    X(primary_hover) X(primary_active) X(secondary_hover) X(secondary_active) X(danger_hover) X(danger_active)     \
    X(warning_hover) X(warning_active) X(success_hover) X(success_active) X(info_hover) X(info_active)             \
    X(link_hover) X(link_active)                                                                                   \
    X(scrollbar) X(scrollbar_thumb) X(scrollbar_thumb_hover) X(title_bar) X(title_bar_border) X(window_border)      \
    X(panel)                                                                                                       \
    X(list) X(list_active) X(list_active_border) X(list_even) X(list_hover) X(list_head) X(tab) X(tab_active)      \
    X(tab_active_foreground) X(tab_bar) X(tab_bar_segmented) X(tab_foreground)                                     \
    X(sidebar) X(sidebar_border) X(sidebar_foreground) X(sidebar_accent) X(sidebar_accent_foreground)              \
    X(sidebar_primary) X(sidebar_primary_foreground)                                                               \
    X(table_row_border) X(table_head) X(table_head_foreground) X(table) X(table_active) X(table_active_border)      \
    X(table_even) X(table_foot) X(table_foot_foreground) X(table_hover)                                            \
    X(accordion) X(accordion_hover) X(group_box) X(group_box_foreground) X(progress_bar) X(skeleton)               \
    X(slider_bar) X(slider_thumb) X(switch_) X(switch_thumb) X(drag_border) X(drop_target)                         \
    X(description_list_label) X(description_list_label_foreground) X(tiles)                                        \
    X(red) X(red_light) X(green) X(green_light) X(blue) X(blue_light) X(yellow) X(yellow_light) X(magenta)         \
    X(magenta_light) X(cyan) X(cyan_light)
