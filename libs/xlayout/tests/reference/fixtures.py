"""The browser fixtures of the layout engine.

Each fixture is a small tree: nodes with CSS declarations (the subset the
engine reads) and text-like leaves measured as `n` words of `w` x `h` pixels.
make_reference.py turns the list into HTML for headless Chromium and writes
the tree and the rectangles Chromium gives to ../fixtures/layouts.json; the
engine tests build the same tree from that file.
"""


def n(style="", *children):
    return {"style": style, "children": list(children)}


def text(style="", words=1, w=10, h=10):
    """A leaf measured like wrapping text: `words` boxes of w x h."""
    return {"style": style, "children": [], "measure": {"n": words, "w": w, "h": h}}


def box(w, h, extra=""):
    return n(f"width:{w}px;height:{h}px;{extra}")


FIXTURES = []


def fixture(name, root, width=400, height=300, differs=None, tolerance=None):
    """`tolerance` widens the 0.01 px match where Chromium's 1/64 px units
    cannot hold the exact value (thirds); `differs` gives the reason a
    fixture is known not to match."""
    FIXTURES.append({"name": name, "width": width, "height": height, "root": root,
                     **({"differs": differs} if differs else {}),
                     **({"tolerance": tolerance} if tolerance else {})})


# --- block ---------------------------------------------------------------
fixture("block_stacking", n("padding:10px", box(50, 20), n("height:30px"), n("height:40px;margin:0 20px")))
fixture("block_sibling_margins_collapse",
        n("padding:1px", n("height:20px;margin-bottom:10px"), n("height:20px;margin-top:25px"),
          n("height:20px;margin-top:-5px"), n("height:20px;margin:-10px 0 0 0")))
fixture("block_parent_child_margins_collapse",
        n("padding:5px", n("margin-top:10px", n("height:20px;margin-top:15px"), n("height:10px;margin-bottom:30px")),
          n("height:10px;margin-top:5px")))
fixture("block_margins_collapse_through_empty",
        n("border-width:1px", n("height:10px;margin-bottom:10px"), n("margin:20px 0 15px 0"),
          n("height:10px;margin-top:5px")))
fixture("block_auto_margins", n("", n("width:100px;height:10px;margin:0 auto"),
                                n("width:100px;height:10px;margin-left:auto"),
                                n("width:100px;height:10px;margin-right:auto;margin-left:30px")))
fixture("block_percentages", n("padding:10%", n("width:50%;height:20px;padding:5%"),
                               n("height:20px;margin:0 10%")))
fixture("block_min_max", n("", n("width:300px;max-width:200px;height:10px"),
                           n("width:50px;min-width:120px;height:20px;min-height:30px"),
                           n("height:100px;max-height:40px;max-width:60%")))
fixture("block_aspect_ratio", n("", n("width:120px;aspect-ratio:2"), n("width:50%;aspect-ratio:4")))
fixture("block_relative_offsets", n("", n("height:20px;top:10px;left:5px"), n("height:20px;bottom:5px;right:15px"),
                                    n("height:20px;left:10%")))
fixture("block_padding_border", n("padding:3px 5px 7px 11px;border-width:2px 4px 6px 8px",
                                  n("height:10px;border-width:5px"), n("padding:10px", n("height:5px"))))
fixture("block_display_none", n("", n("height:10px"), n("display:none;height:50px", n("height:10px")),
                                n("height:15px")))
fixture("block_percent_height_definite", n("height:200px", n("height:50%"), n("height:25%;padding-top:10px")))
fixture("block_percent_height_indefinite", n("", n("height:50%", n("height:30px")), n("height:10px")))
fixture("block_overflow_scroll_gutter", n("overflow:scroll;height:100px;padding:5px", n("height:30px"),
                                          n("width:50%;height:20px")))
fixture("block_text_leaves", n("padding:4px", text("", 12, 30, 10), text("margin:6px 0;padding:2px", 5, 50, 12)))
fixture("block_nested_shrink_to_fit",
        n("", n("position:absolute;left:10px;top:10px;padding:5px",
                text("", 3, 40, 10), n("width:60px;height:10px"))))
fixture("block_min_height_container", n("min-height:120px;max-width:250px", n("height:20px")))

# --- absolute ------------------------------------------------------------
fixture("absolute_all_insets", n("height:200px;padding:10px;border-width:5px",
                                 n("position:absolute;left:10px;top:20px;right:30px;bottom:40px")))
fixture("absolute_right_bottom", n("height:200px;padding:10px",
                                   n("position:absolute;right:10px;bottom:20px;width:50px;height:30px")))
fixture("absolute_percentages", n("height:200px;width:300px",
                                  n("position:absolute;left:10%;top:25%;width:50%;height:20%")))
fixture("absolute_auto_margins", n("height:200px",
                                   n("position:absolute;left:0;right:0;top:0;bottom:0;width:100px;height:40px;margin:auto"),
                                   n("position:absolute;left:0;right:0;top:0;width:100px;height:20px;margin-left:auto")))
fixture("absolute_static_position_block", n("padding:7px", n("height:20px"),
                                            n("position:absolute;width:30px;height:30px"),
                                            n("height:10px;margin-top:5px"),
                                            n("position:absolute;left:100px;width:10px;height:10px")))
fixture("absolute_static_position_flex", n("display:flex;justify-content:center;align-items:center;height:100px",
                                           n("position:absolute;width:40px;height:20px"), box(10, 10)))
fixture("absolute_shrink_to_fit_text", n("height:150px",
                                         n("position:absolute;left:10px;top:10px", text("", 4, 30, 10)),
                                         n("position:absolute;left:10px;right:250px;top:50px", text("", 6, 30, 10))))
fixture("absolute_min_max", n("height:200px",
                              n("position:absolute;left:0;right:0;top:0;bottom:0;max-width:120px;min-height:250px")))
fixture("absolute_in_grid", n("display:grid;grid-template-columns:repeat(2, minmax(0, 1fr));height:100px",
                              box(10, 10), n("position:absolute;right:5px;top:5px;width:20px;height:20px")))

# --- flex: sizing --------------------------------------------------------
fixture("flex_row_fixed", n("display:flex;padding:5px", box(50, 20), box(60, 30), box(70, 10)))
fixture("flex_grow", n("display:flex;width:300px;height:40px", n("flex-grow:1"), n("flex-grow:2;width:30px"),
                       n("flex-grow:1;padding:0 10px")))
fixture("flex_shrink", n("display:flex;width:200px;height:40px", n("width:100px;flex-shrink:1"),
                         n("width:100px;flex-shrink:3"), n("width:100px;flex-shrink:0")))
fixture("flex_basis", n("display:flex;width:360px;height:30px", n("flex-basis:50%"), n("flex-basis:60px;flex-grow:1"),
                        n("flex-basis:0;flex-grow:1;width:200px")))
fixture("flex_min_max_freeze", n("display:flex;width:400px;height:30px", n("flex-grow:1;max-width:50px"),
                                 n("flex-grow:1"), n("flex-grow:3;min-width:250px"), n("flex-grow:1")))
fixture("flex_shrink_min_clamp", n("display:flex;width:200px;height:30px", n("width:150px;min-width:120px"),
                                   n("width:150px"), n("width:150px;max-width:60px")))
fixture("flex_auto_min_size_text", n("display:flex;width:150px", text("flex-shrink:1", 4, 60, 10),
                                     text("flex-shrink:1", 4, 60, 10)))
fixture("flex_overflow_hidden_min_zero", n("display:flex;width:150px", text("overflow:hidden", 4, 60, 10),
                                           text("", 4, 60, 10)))
fixture("flex_column", n("display:flex;flex-direction:column;padding:5px", box(50, 20), n("height:30px"),
                         text("", 6, 40, 10)))
fixture("flex_column_grow", n("display:flex;flex-direction:column;height:200px", n("height:20px"),
                              n("flex-grow:1"), n("flex-grow:2;min-height:10px")))
fixture("flex_column_shrink", n("display:flex;flex-direction:column;height:100px", n("height:80px"),
                                n("height:80px;flex-shrink:2"), n("height:10px;flex-shrink:0")))
fixture("flex_row_reverse", n("display:flex;flex-direction:row-reverse;padding:0 10px", box(50, 20), box(60, 30)))
fixture("flex_column_reverse", n("display:flex;flex-direction:column-reverse;height:150px", box(50, 20), box(60, 30)))
fixture("flex_percent_padding_margin", n("display:flex;width:300px", n("width:100px;padding:10%;margin:0 5%"),
                                         n("flex-grow:1;margin-top:10%")))
fixture("flex_aspect_ratio", n("display:flex;width:300px;align-items:flex-start", n("width:100px;aspect-ratio:2"),
                               n("height:40px;aspect-ratio:0.5"), n("flex-grow:1;aspect-ratio:4")))
fixture("flex_gap_percent", n("display:flex;width:300px;column-gap:10%", box(50, 10), box(50, 10), box(50, 10)))
fixture("flex_text_shrink_wrap", n("display:flex;width:200px;align-items:flex-start", box(40, 40),
                                   text("flex-grow:1;flex-shrink:1", 10, 30, 12)))
fixture("flex_intrinsic_in_absolute", n("height:100px", n("position:absolute;display:flex;top:0;left:0;gap:5px",
                                                            box(30, 10), text("", 3, 20, 10), n("flex-grow:1;width:10px"))))
fixture("flex_display_none_item", n("display:flex;width:200px", box(20, 20), n("display:none;width:100px"),
                                    n("flex-grow:1;height:10px")))
fixture("flex_scroll_item", n("display:flex;width:200px;height:100px",
                              n("overflow:scroll;flex-grow:1;padding:5px", n("height:150px")), box(30, 30)))

# --- flex: alignment -----------------------------------------------------
for value in ["flex-start", "flex-end", "center", "space-between", "space-around", "space-evenly", "start", "end"]:
    fixture(f"flex_justify_{value.replace('-', '_')}",
            n(f"display:flex;width:320px;height:50px;justify-content:{value};column-gap:10px",
              box(40, 10), box(50, 20), box(30, 30)))
for value in ["flex-start", "flex-end", "center", "stretch", "start", "end"]:
    fixture(f"flex_align_items_{value.replace('-', '_')}",
            n(f"display:flex;width:300px;height:60px;align-items:{value}",
              box(40, 10), n("width:50px"), n("width:30px;min-height:20px;margin-top:5px"),
              n("width:30px;max-height:25px")))
fixture("flex_align_self", n("display:flex;height:80px;align-items:center", n("width:20px;align-self:flex-start"),
                             n("width:20px;align-self:stretch"), n("width:20px;height:20px;align-self:end"),
                             n("width:20px;height:20px")))
fixture("flex_auto_margins", n("display:flex;width:300px;height:60px", box(40, 10, "margin-left:auto"),
                               box(40, 10, "margin:auto"), box(40, 10, "margin-top:auto")))
fixture("flex_column_auto_margins", n("display:flex;flex-direction:column;height:150px;width:200px",
                                      box(40, 10, "margin:0 auto"), n("height:10px;margin-left:auto;width:30px"),
                                      box(40, 10, "margin-top:auto")))
fixture("flex_wrap_gaps", n("display:flex;flex-wrap:wrap;width:230px;gap:10px 20px",
                            *[box(50, 10 + 5 * (i % 3)) for i in range(7)]))
fixture("flex_wrap_reverse", n("display:flex;flex-wrap:wrap-reverse;width:150px;height:100px;align-content:flex-start",
                               *[box(60, 20) for _ in range(5)]))
for value in ["flex-start", "flex-end", "center", "space-between", "space-around", "space-evenly", "stretch"]:
    fixture(f"flex_wrap_align_content_{value.replace('-', '_')}",
            n(f"display:flex;flex-wrap:wrap;width:200px;height:152px;align-content:{value};row-gap:6px",
              box(80, 20), n("width:80px"), box(80, 30), n("width:90px;min-height:10px")))
fixture("flex_wrap_grow_per_line", n("display:flex;flex-wrap:wrap;width:220px",
                                     *[n(f"flex-grow:1;width:{w}px;height:10px") for w in (60, 80, 50, 120, 30)]))
fixture("flex_column_wrap_max_height", n("display:flex;flex-direction:column;flex-wrap:wrap;max-height:60px;width:200px",
                                         *[box(40, 25) for _ in range(5)]))

# --- grid ----------------------------------------------------------------
fixture("grid_equal_columns", n("display:grid;grid-template-columns:repeat(3, minmax(0, 1fr));width:300px",
                                *[box(20, 10 + 10 * i) for i in range(5)]))
fixture("grid_columns_rows_definite",
        n("display:grid;grid-template-columns:repeat(3, minmax(0, 1fr));grid-template-rows:repeat(2, minmax(0, 1fr));height:200px;gap:10px 20px",
          *[n() for _ in range(6)]))
fixture("grid_min_content_columns", n("display:grid;grid-template-columns:repeat(3, minmax(min-content, 1fr));width:300px",
                                      text("", 1, 150, 10), n("height:10px"), n("height:10px")))
fixture("grid_zero_min_columns_overflow", n("display:grid;grid-template-columns:repeat(3, minmax(0, 1fr));width:300px",
                                            text("", 1, 150, 10), n("height:10px"), n("height:10px")))
fixture("grid_line_placement", n("display:grid;grid-template-columns:repeat(4, minmax(0, 1fr));grid-template-rows:repeat(3, minmax(0, 1fr));height:150px",
                                 n("grid-column:2 / 4;grid-row:1 / 3"), n("grid-column:1;grid-row:3"),
                                 n("grid-column:4 / 5;grid-row:2"), n("")))
fixture("grid_span_placement", n("display:grid;grid-template-columns:repeat(3, minmax(0, 1fr));width:300px",
                                 n("grid-column:span 2;height:20px"), n("height:10px"), n("grid-column:span 3;height:15px"),
                                 n("grid-row:span 2;height:30px"), n("height:10px")))
fixture("grid_negative_lines", n("display:grid;grid-template-columns:repeat(3, minmax(0, 1fr));width:300px",
                                 n("grid-column:1 / -1;height:10px"), n("grid-column:-2;height:10px"),
                                 n("grid-column:-3 / -2;height:20px")))
fixture("grid_auto_placement_mixed", n("display:grid;grid-template-columns:repeat(3, minmax(0, 1fr));width:300px;gap:4px 6px",
                                       n("height:10px"), n("grid-row:1;grid-column:3;height:20px"), n("height:10px"),
                                       n("grid-column:2;height:10px"), n("height:10px"), n("height:10px")))
fixture("grid_row_locked_items", n("display:grid;grid-template-columns:repeat(3, minmax(0, 1fr));width:300px",
                                   n("grid-row:2;height:10px"), n("grid-row:2;height:20px"), n("height:10px")))
fixture("grid_implicit_rows", n("display:grid;grid-template-columns:repeat(2, minmax(0, 1fr));grid-template-rows:repeat(1, minmax(0, 1fr));height:150px",
                                box(10, 20), box(10, 20), text("", 8, 40, 10), n("height:10px")))
fixture("grid_gaps_percent", n("display:grid;grid-template-columns:repeat(4, minmax(0, 1fr));width:300px;column-gap:5%;row-gap:7px",
                               *[n("height:15px") for _ in range(6)]))
fixture("grid_item_alignment", n("display:grid;grid-template-columns:repeat(2, minmax(0, 1fr));grid-template-rows:repeat(2, minmax(0, 1fr));height:200px;width:300px;align-items:center",
                                 box(40, 20), box(40, 20, "align-self:end"), box(40, 20, "margin:auto"),
                                 n("align-self:stretch;margin:5px")))
fixture("grid_auto_tracks_justify_center", n("display:grid;width:300px;justify-content:center",
                                             box(80, 10), text("", 3, 30, 10)))
fixture("grid_rows_auto_height_fr", n("display:grid;grid-template-rows:repeat(3, minmax(0, 1fr))",
                                      box(10, 20), box(10, 40), box(10, 10)))
fixture("grid_intrinsic_in_absolute", n("height:100px",
                                        n("position:absolute;display:grid;grid-template-columns:repeat(2, minmax(0, 1fr));gap:10px",
                                          text("", 2, 40, 10), text("", 1, 30, 10))))
fixture("grid_display_none_item", n("display:grid;grid-template-columns:repeat(2, minmax(0, 1fr))",
                                    n("height:10px"), n("display:none"), n("height:20px")))
fixture("grid_percent_item_size", n("display:grid;grid-template-columns:repeat(2, minmax(0, 1fr));width:200px;height:100px",
                                    n("width:50%;height:50%"), n("padding:10%")))

# --- nesting -------------------------------------------------------------
fixture("nested_flex_in_grid",
        n("display:grid;grid-template-columns:repeat(2, minmax(0, 1fr));gap:10px",
          n("display:flex;gap:5px", box(20, 20), text("flex-grow:1", 6, 25, 10)),
          n("display:flex;flex-direction:column;padding:5px", n("height:10px"), text("", 3, 40, 10))))
fixture("nested_grid_in_flex", n("display:flex;width:300px",
                                 n("display:grid;grid-template-columns:repeat(2, minmax(min-content, 1fr));flex-grow:1",
                                   text("", 2, 40, 10), n("height:30px")),
                                 box(60, 20)))
fixture("nested_chat_rows",
        n("display:flex;flex-direction:column;gap:8px;padding:8px",
          *[n("display:flex;gap:6px", box(24, 24), n("display:flex;flex-direction:column;flex-grow:1;flex-shrink:1;min-width:0",
                                                     n("height:12px;width:60px"), text("", k, 35, 12)))
            for k in (3, 9, 14)]))
fixture("nested_block_in_flex_column", n("display:flex;flex-direction:column;width:250px;align-items:center",
                                         n("padding:5px", text("", 5, 30, 10)), n("width:80%", n("height:10px"))))
fixture("rounding_thirds", n("display:flex;width:100px;height:10px", n("flex-grow:1"), n("flex-grow:1"),
                             n("flex-grow:1", n("display:flex", n("flex-grow:1;height:5px"), n("flex-grow:2;height:5px")))),
        width=401, tolerance=1 / 64)
fixture("rounding_fractional_offsets", n("padding:0.375px", n("height:10.375px;margin-left:0.625px;width:20.25px"),
                                         n("height:10.375px;width:33.375px"), n("height:0.5px")))
fixture("root_max_content", n("display:flex;gap:3px", box(30, 10), text("", 4, 20, 10)), width="max-content")
fixture("root_min_content", n("", text("", 4, 20, 10), box(30, 10)), width="min-content")

# --- harder combinations ---------------------------------------------------
fixture("flex_intrinsic_basis_zero_items", n("height:100px",
                                             n("position:absolute;display:flex;left:0;top:0",
                                               text("flex:1 1 0px", 3, 20, 10), text("flex:1 1 0px", 2, 30, 10))))
fixture("flex_column_percent_children", n("display:flex;flex-direction:column;height:200px",
                                          n("height:25%"), n("flex-grow:1", n("height:50%")), n("height:10%")))
fixture("flex_stretched_item_percent_child", n("display:flex;height:100px", n("width:50px", n("height:50%")),
                                               box(20, 80)))
fixture("flex_negative_margins", n("display:flex;width:200px;height:30px", box(50, 10, "margin-right:-20px"),
                                   box(50, 10, "margin-left:-5px;margin-top:-5px"), n("flex-grow:1;margin:0 -10px")))
fixture("flex_reverse_justify_end_margins", n("display:flex;flex-direction:row-reverse;justify-content:flex-end;width:300px",
                                              box(40, 10, "margin:0 5px 0 15px"), box(60, 20)))
fixture("flex_column_reverse_wrap", n("display:flex;flex-direction:column-reverse;flex-wrap:wrap;height:100px;width:200px",
                                      *[box(40, 30) for _ in range(5)]))
fixture("flex_space_between_single_item", n("display:flex;justify-content:space-between;width:200px", box(40, 10)))
fixture("flex_space_around_negative_free", n("display:flex;justify-content:space-around;width:100px",
                                             box(80, 10, "flex-shrink:0"), box(60, 10, "flex-shrink:0")))
fixture("flex_center_overflow", n("display:flex;justify-content:center;align-items:center;width:100px;height:40px",
                                  box(160, 60, "flex-shrink:0")))
fixture("flex_wrap_auto_margins", n("display:flex;flex-wrap:wrap;width:200px",
                                    box(80, 10, "margin-left:auto"), box(80, 10), box(80, 20, "margin:0 auto")))
fixture("flex_item_max_width_percent_text", n("display:flex;width:300px",
                                              text("max-width:40%", 10, 20, 10), text("flex-grow:1", 2, 20, 10)))
fixture("flex_no_shrink_text_overflow", n("display:flex;width:100px", text("flex-shrink:0", 8, 20, 10), box(30, 10)))
fixture("flex_min_width_zero_text", n("display:flex;width:100px", text("min-width:0", 8, 20, 10), box(30, 10)))
fixture("flex_row_in_column_stretch", n("display:flex;flex-direction:column;width:300px",
                                        n("display:flex;justify-content:space-between", box(40, 10), box(40, 20)),
                                        n("display:flex;align-self:center", box(30, 10), box(30, 10))))
fixture("flex_absolute_reverse_static", n("display:flex;flex-direction:row-reverse;align-items:flex-end;height:80px;width:200px",
                                          box(30, 30), n("position:absolute;width:40px;height:20px")))
fixture("flex_absolute_insets", n("display:flex;width:200px;height:100px;padding:10px;border-width:3px",
                                  n("position:absolute;right:0;bottom:0;width:25%;height:50%"),
                                  n("position:absolute;left:5px;right:5px;top:5px;height:10px"), box(20, 20)))
fixture("grid_auto_column_overflow_hidden", n("display:grid;width:100px",
                                              text("overflow:hidden", 1, 300, 10), n("height:10px")))
fixture("grid_row_span_fr_indefinite", n("display:grid;grid-template-columns:repeat(2, minmax(0, 1fr));grid-template-rows:repeat(2, minmax(0, 1fr))",
                                         n("grid-row:span 2;height:60px"), n("height:10px"), n("height:20px")))
fixture("grid_overflow_hidden_item", n("display:grid;grid-template-columns:repeat(2, minmax(0, 1fr));width:200px",
                                       text("overflow:hidden", 1, 250, 10), n("height:15px")))
fixture("grid_min_content_columns_span", n("display:grid;grid-template-columns:repeat(3, minmax(min-content, 1fr));width:240px",
                                           text("grid-column:span 2", 1, 200, 10), text("", 1, 60, 10), n("height:10px")))
fixture("grid_nested_grid_fixed", n("display:grid;grid-template-columns:repeat(2, minmax(0, 1fr));gap:8px;width:320px",
                                    n("display:grid;grid-template-columns:repeat(2, minmax(0, 1fr));gap:4px",
                                      n("height:10px"), n("height:20px"), n("grid-column:1 / 3;height:10px")),
                                    n("height:12px")))
fixture("grid_align_content_center_rows", n("display:grid;grid-template-columns:repeat(2, minmax(0, 1fr));height:200px;align-content:center",
                                            box(10, 20), box(10, 30), n("height:10px")))
fixture("grid_justify_content_space_between_auto", n("display:grid;grid-template-columns:repeat(1, minmax(0, 1fr));width:300px;justify-content:space-between",
                                                     n("grid-column:2;width:40px;height:10px"), n("grid-column:3;width:30px;height:10px"),
                                                     n("height:10px")))
fixture("block_aspect_ratio_max_height", n("", n("width:200px;aspect-ratio:1;max-height:50px"),
                                           n("aspect-ratio:4;max-width:120px")))
fixture("block_min_width_overflow", n("width:100px", n("min-width:150px;height:10px"), n("width:120%;height:10px")))
fixture("block_percent_margin_top", n("border-width:1px 0", n("margin-top:10%;height:10px"), n("margin:5% 0;height:10px")))
fixture("block_max_content_nested", n("padding:3px", n("padding:2px", text("", 3, 25, 10)), box(40, 10, "margin-left:8px")),
        width="max-content")
fixture("block_min_content_padding", n("padding:4px", n("border-width:2px", text("", 5, 15, 10)), box(20, 10)),
        width="min-content")
fixture("absolute_percent_margins", n("height:200px;width:300px",
                                      n("position:absolute;left:0;top:0;width:100px;height:50px;margin:10% 0 0 5%")))
fixture("absolute_nested_containing_block", n("padding:20px", n("padding:10px;height:100px",
                                                                n("position:absolute;left:0;bottom:0;width:50%;height:30px"))))
fixture("nested_chat_column_long", n("display:flex;flex-direction:column;width:360px",
                                     *[n("display:flex;padding:4px 8px;gap:8px;align-items:flex-start",
                                         box(32, 32, "flex-shrink:0;border-width:1px"),
                                         n("display:flex;flex-direction:column;flex:1 1 0px;min-width:0;gap:2px",
                                           n("display:flex;justify-content:space-between", text("", 2, 30, 10), text("", 1, 40, 10)),
                                           text("", k, 28, 14)))
                                       for k in (1, 5, 11, 23, 2)]))

# --- more edges ------------------------------------------------------------
fixture("flex_wrap_percent_items", n("display:flex;flex-wrap:wrap;width:320px;padding:0 8px",
                                     *[n(f"width:{p}%;height:10px") for p in (25, 50, 50, 25, 75)]))
fixture("flex_column_stretch_max_width", n("display:flex;flex-direction:column;width:200px",
                                           n("height:10px;max-width:120px"), n("height:10px;margin:0 10px"),
                                           text("max-width:50%", 6, 20, 10)))
fixture("flex_column_justify_center", n("display:flex;flex-direction:column;height:120px;justify-content:center",
                                        box(30, 20), box(40, 10)))
fixture("flex_single_line_min_height_center", n("display:flex;min-height:80px;align-items:center", box(30, 20),
                                                box(30, 40)))
fixture("flex_nowrap_align_content_ignored", n("display:flex;height:100px;align-content:center", box(30, 20),
                                               n("width:30px")))
fixture("flex_wrap_max_width_container", n("display:flex;flex-wrap:wrap;max-width:150px;gap:4px",
                                           *[box(40, 10) for _ in range(5)]))
fixture("flex_column_scroll_item_shrinks", n("display:flex;flex-direction:column;height:100px",
                                             n("height:30px"), n("overflow:scroll", n("height:200px")),
                                             n("height:20px")))
fixture("flex_items_padding_intrinsic", n("height:60px", n("position:absolute;display:flex;gap:2px",
                                                            text("padding:3px 7px", 2, 20, 10),
                                                            n("padding:5px;border-width:2px", box(10, 10)))))
fixture("absolute_right_only_shrink", n("height:100px;width:300px",
                                        n("position:absolute;right:10px;top:10px", text("", 3, 25, 10))))
fixture("absolute_bottom_only", n("padding:10px", n("height:40px"),
                                  n("position:absolute;bottom:5px;width:20px;height:10px")))
fixture("absolute_nested_absolute", n("height:200px",
                                      n("position:absolute;left:20px;top:20px;width:100px;height:100px;padding:5px",
                                        n("position:absolute;right:0;bottom:0;width:50%;height:25%"))))
fixture("absolute_static_after_collapsed_margins", n("border-width:1px", n("height:10px;margin-bottom:20px"),
                                                     n("position:absolute;width:10px;height:10px"),
                                                     n("height:10px;margin-top:30px")))
fixture("block_overflow_hidden_contains_margins", n("", n("overflow:hidden", n("height:10px;margin:15px 0")),
                                                    n("height:10px")))
fixture("block_last_child_margin_collapses_with_parent", n("padding:1px", n("", n("height:10px;margin-bottom:25px")),
                                                           n("height:10px;margin-top:10px")))
fixture("block_fixed_height_keeps_child_margin", n("padding:1px", n("height:30px", n("height:10px;margin-bottom:25px")),
                                                   n("height:10px;margin-top:10px")))
fixture("grid_fixed_height_auto_rows_stretch", n("display:grid;height:120px;grid-template-columns:repeat(2, minmax(0, 1fr))",
                                                 box(10, 10), box(10, 20), n("height:30px")))
fixture("grid_min_height_container", n("display:grid;min-height:90px;grid-template-rows:repeat(2, minmax(0, 1fr))",
                                       box(10, 20), box(10, 10)))
fixture("grid_item_aspect_ratio", n("display:grid;grid-template-columns:repeat(2, minmax(0, 1fr));width:200px",
                                    n("aspect-ratio:2"), n("height:10px")))
fixture("grid_item_auto_margins_center", n("display:grid;grid-template-columns:repeat(2, minmax(0, 1fr));width:200px;height:80px",
                                           box(40, 20, "margin:auto"), box(40, 20, "margin-left:auto")))
fixture("rounding_half_pixels", n("display:flex;flex-wrap:wrap;width:101px",
                                  *[n("width:12.5px;height:7.5px;margin:0.25px") for _ in range(12)]))
fixture("nested_message_bubbles", n("display:flex;flex-direction:column;gap:6px;padding:10px;width:300px",
                                    n("display:flex;justify-content:flex-end",
                                      n("max-width:80%;padding:6px 10px;border-width:1px", text("", 14, 16, 12))),
                                    n("display:flex;justify-content:flex-start",
                                      n("max-width:80%;padding:6px 10px;border-width:1px", text("", 4, 16, 12)))))

# --- definiteness and fallbacks --------------------------------------------
fixture("percent_height_in_content_sized_flex_item", n("display:flex;align-items:flex-start",
                                                       n("width:60px", n("height:50%"), box(20, 40))))
fixture("percent_height_in_stretched_flex_item", n("display:flex;height:80px", n("width:60px", n("height:50%")),
                                                   box(20, 40)))
fixture("percent_flex_basis_of_indefinite_column", n("display:flex;flex-direction:column",
                                                     n("flex-basis:50%;height:30px", box(10, 50)), box(10, 10)))
fixture("absolute_align_self_between_insets", n("height:100px",
                                                n("position:absolute;top:0;bottom:0;left:0;align-self:center",
                                                  box(30, 20)),
                                                n("position:absolute;top:10px;bottom:10px;right:0;align-self:end",
                                                  box(30, 20))))
fixture("flex_reverse_space_between_single_item", n("display:flex;flex-direction:row-reverse;justify-content:space-between;width:200px",
                                                    box(40, 10)))
fixture("grid_fixed_size_scroll_item_min_contribution", n("display:grid;grid-template-columns:repeat(1, minmax(0, 1fr));height:40px",
                                                          n("height:80px;overflow:hidden"), n("height:10px")))


# --- generated trees ---------------------------------------------------------
# Random trees from a fixed seed mix the features above in ways no one would
# write by hand. NOTES marks the few where the browser is known to differ.
import random

rng = random.Random(20261214)

def length():
    return rng.choice(["10px", "20px", "35px", "50px", "80px", "25%", "50%", "auto", "auto", "auto"])

def node_style(depth, parent_display):
    d = []
    disp = rng.choice(["block", "flex", "flex", "grid"] if depth < 3 else ["block"])
    if disp != "block": d.append(f"display:{disp}")
    if disp == "flex":
        d.append("flex-direction:" + rng.choice(["row", "column", "row-reverse", "column-reverse", "row", "column"]))
        if rng.random() < 0.3: d.append("flex-wrap:" + rng.choice(["wrap", "wrap-reverse"]))
        if rng.random() < 0.4: d.append("justify-content:" + rng.choice(["flex-start", "center", "flex-end", "space-between", "space-evenly", "start", "end"]))
        if rng.random() < 0.4: d.append("align-items:" + rng.choice(["flex-start", "center", "flex-end", "stretch", "start", "end"]))
        if rng.random() < 0.3: d.append(f"gap:{rng.choice([2,4,8])}px")
    if disp == "grid":
        d.append(f"grid-template-columns:repeat({rng.choice([1,2,4])}, minmax({rng.choice(['0','min-content'])}, 1fr))")
        if rng.random() < 0.3: d.append(f"grid-template-rows:repeat({rng.choice([1,2])}, minmax(0, 1fr))")
        if rng.random() < 0.3: d.append(f"gap:{rng.choice([2,4,8])}px")
    for prop in ["width", "height"]:
        if rng.random() < 0.35: d.append(f"{prop}:{length()}")
    if rng.random() < 0.15: d.append(f"min-width:{rng.choice(['0','20px','60px'])}")
    if rng.random() < 0.15: d.append(f"max-width:{rng.choice(['40px','100px','50%'])}")
    if rng.random() < 0.1: d.append(f"max-height:{rng.choice(['40px','100px'])}")
    if rng.random() < 0.25: d.append(f"padding:{rng.choice([2,4,6])}px")
    if rng.random() < 0.15: d.append(f"border-width:{rng.choice([1,2])}px")
    if rng.random() < 0.2: d.append(f"margin:{rng.choice(['4px','0 8px','6px 0','auto','0 auto','-4px 0'])}")
    if parent_display == "flex":
        if rng.random() < 0.4: d.append(f"flex-grow:{rng.choice([1,1,3])}")
        if rng.random() < 0.2: d.append("flex-shrink:0")
        if rng.random() < 0.15: d.append(f"flex-basis:{rng.choice(['0px','40px','50%'])}")
        if rng.random() < 0.15: d.append("align-self:" + rng.choice(["center", "flex-end", "stretch", "start"]))
    if parent_display == "grid":
        if rng.random() < 0.2: d.append(f"grid-column:span {rng.choice([1,2])}")
        if rng.random() < 0.1: d.append(f"grid-row:span 2")
    if rng.random() < 0.08: d.append("overflow:hidden")
    if rng.random() < 0.06 and depth > 0:
        d.append("position:absolute")
        d.append(rng.choice(["left:5px;top:5px", "right:0;bottom:0", "left:0;right:0;top:10px", "left:10%;top:0;bottom:0"]))
    return disp, ";".join(d)

def gen(depth, parent_display):
    disp, st = node_style(depth, parent_display)
    if depth >= 3 or rng.random() < 0.3:
        if rng.random() < 0.5:
            return text(st if "display:" not in st else "", rng.randint(1, 8), rng.choice([8, 16, 24]), rng.choice([8, 12]))
        return n(st)
    kids = [gen(depth + 1, disp) for _ in range(rng.randint(1, 4))]
    return n(st, *kids)


LAYOUT_UNITS = {"tolerance": 1 / 32}  # Chromium's 1/64 px units add up over a few levels
GENERATED_NOTES = {
    "generated_26": LAYOUT_UNITS,
    "generated_30": LAYOUT_UNITS,
    "generated_34": LAYOUT_UNITS,
    "generated_51": LAYOUT_UNITS,
    "generated_54": LAYOUT_UNITS,
    "generated_68": LAYOUT_UNITS,
    "generated_31": {"differs": "multi-line column flex containers: Chromium sizes their items' widths "
                                "and its own intrinsic width differently from the flexbox algorithm"},
}

for i in range(80):
    name = f"generated_{i:02d}"
    root = gen(0, "block")
    width = rng.choice([200, 320, 400])
    fixture(name, root, width=width, **GENERATED_NOTES.get(name, {}))
