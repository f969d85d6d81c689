// The kit's selects and menus in a headless window: the keyboard table of
// both list kinds, picking a row, the search lists' queries and
// placeholders, the trigger's truncated label, and a look switch while a
// list is open.

#include <gtest/gtest.h>

#include "headless/actions.hpp"
#include "headless/components/popper/popper_root.hpp"
#include "icon_assets.hpp"
#include "kit_fixture.hpp"
#include "popup_fixture.hpp"
#include "radix-themes/colors.hpp"
#include "vovud-ui/components/menu/menu_content.hpp"
#include "vovud-ui/components/popper/popper_root.hpp"
#include "vovud-ui/components/search_menu/search_menu_content.hpp"
#include "vovud-ui/components/search_select/search_select_content.hpp"
#include "vovud-ui/components/select/select_content.hpp"
#include "vovud-ui/components/select/select_trigger.hpp"

namespace vovud_ui_test {
namespace {

using namespace radix_themes_test;

AnyElement text_label(const char* text) { return Div().child(SharedString(text)).into_any_element(); }

// A 100 × 30 trigger at (20, 20) whose press opens what `make` builds; the
// list opens below the trigger.
template <typename T>
KitWindow::Build list_window(std::function<Entity<T>(App&)> make, float trigger_left = 20)
{
    // The returned closure owns copies of `make` and `trigger_left`, since the window calls it
    // again for later frames, long after this function has returned.
    return [make, trigger_left](Window&, App&) {
        auto content = std::make_shared<typename headless::PopperRoot<T>::ContentBuilder>(
            [make](Window&, App& a) -> std::optional<Entity<T>> { return make(a); });
        Div trigger;
        trigger.style().size.width = Length(Pixels(100));
        trigger.style().size.height = Length(Pixels(30));
        headless::PopperAnchor below;
        // Anchoring to the trigger's box and not to the pointer makes the list's place independent
        // of where the test clicks, which `row_center` and the glyph boxes below rely on.
        below.popper_anchor_type = headless::PopperAnchorType::Component;
        below.component_corner = headless::Corner::BottomLeft;
        Div root;
        root.style().padding = {DefiniteLength(Pixels(20)), DefiniteLength(Pixels(20)), DefiniteLength(Pixels(20)),
                                DefiniteLength(Pixels(trigger_left))};
        root.child(headless::PopperRoot<T>(ElementId("root"), std::move(trigger).into_any_element(), content)
                       .anchor(below)
                       .into_any_element());
        return root.into_any_element();
    };
}

void key(KitWindow& w, std::string_view keystroke) { w.key(keystroke); }

// Sends the action to the window directly, with no keystroke, so a move can be tested whether or
// not a key is bound to it. The draw afterwards brings the frame up to date, as the checks expect.
template <typename A>
void dispatch(KitWindow& w)
{
    w.app->update([&](App& cx) { cx.window(w.handle.id)->dispatch_action(A{}, cx); });
    w.draw();
}

// Entries by letter: 'i' an item, 'd' a disabled item, 's' a separator,
// 'c' a custom entry.
struct KeyCase {
    // A position in this string is the position in the list, so separators and custom entries take
    // up an index too.
    const char* entries;
    // The highlight before the move, where no value means that nothing is highlighted.
    std::optional<std::size_t> before;
    headless::ListMove move;
    // The highlight expected afterwards. No value means that the move leaves or makes the list
    // unhighlighted.
    std::optional<std::size_t> after;
};

// An index beyond the longest entry string, which has 5 entries. It plays a highlight left over
// from a list that has since become shorter.
constexpr std::size_t past_end = 7;
using headless::ListMove;
// Moves skip everything but enabled items and do not wrap round: in "isi" Next goes from 0 to 2,
// and in "iii" it stays at 2. With no highlight, Next starts from the front and Previous from the
// back, so "didid" gives 1 and 3. The ends differ when nothing can be highlighted: in "dd" First
// clears the highlight, while Last leaves it where it was.
const KeyCase key_cases[] = {
    {"iii", std::nullopt, ListMove::Next, 0},
    {"iii", std::nullopt, ListMove::Previous, 2},
    {"iii", 0, ListMove::Next, 1},
    {"iii", 2, ListMove::Next, 2},
    {"iii", 0, ListMove::Previous, 0},
    {"iii", past_end, ListMove::Next, past_end},
    {"iii", past_end, ListMove::Previous, 2},
    {"isi", 0, ListMove::Next, 2},
    {"ici", 2, ListMove::Previous, 0},
    {"cii", 1, ListMove::Previous, 1},
    {"didid", std::nullopt, ListMove::Next, 1},
    {"didid", 3, ListMove::Next, 3},
    {"didid", std::nullopt, ListMove::Previous, 3},
    {"didid", 2, ListMove::First, 1},
    {"dd", std::nullopt, ListMove::Next, std::nullopt},
    {"dd", std::nullopt, ListMove::Previous, std::nullopt},
    {"dd", 1, ListMove::Next, 1},
    {"dd", 1, ListMove::Previous, 1},
    {"dd", 1, ListMove::First, std::nullopt},
    {"dd", 1, ListMove::Last, 1},
};

// Next and Previous go in as real arrow keys, so they also cover the way from key to list. First
// and Last are dispatched as actions, whose types differ between selects and menus and come from
// `Actions`.
template <typename Actions>
void run_move(KitWindow& w, ListMove move)
{
    switch (move) {
    case ListMove::Next: key(w, "down"); break;
    case ListMove::Previous: key(w, "up"); break;
    case ListMove::First: dispatch<typename Actions::First>(w); break;
    case ListMove::Last: dispatch<typename Actions::Last>(w); break;
    }
}

// Selects and menus answer to action types of their own. These two structs give them common names,
// so one table can drive both kinds of list.
struct SelectActions {
    using First = headless::select::SelectFirst;
    using Last = headless::select::SelectLast;
};
struct MenuActions {
    using First = headless::menu::SelectFirst;
    using Last = headless::menu::SelectLast;
};

// Adds exactly one entry for each letter, which is what lets the key table use string positions as
// highlight indices.
Entity<vovud_ui::SelectContent> select_of(App& app, const char* entries)
{
    auto made = vovud_ui::SelectContent::create(app);
    const auto& list = app.read(made);
    for (const char* e = entries; *e; ++e) {
        if (*e == 's') {
            list.separator();
        } else if (*e == 'c') {
            // The custom entry is pushed straight into the list's state. It has no item behind it,
            // so the keys must step over it.
            list.state()->items.push_back(headless::SelectRow::custom_row(
                std::make_shared<std::function<AnyElement(std::size_t, Window&, App&)>>(
                    [](std::size_t, Window&, App&) { return text_label("custom"); })));
        } else {
            // Any letter other than 's' and 'c' makes an item, and only 'd' disables it.
            list.item(std::move(vovud_ui::SelectItem().label([](Window&, App&) { return text_label("row"); }))
                          .disabled(*e == 'd'));
        }
    }
    return made;
}

Entity<vovud_ui::MenuContent> menu_of(App& app, const char* entries)
{
    auto made = vovud_ui::MenuContent::create(app);
    const auto& menu = app.read(made);
    // `n` advances for each letter, separators included, so a row's id is also its position in the
    // list.
    std::uint64_t n = 0;
    for (const char* e = entries; *e; ++e, ++n) {
        if (*e == 's')
            menu.separator();
        else if (*e == 'c')
            menu.custom([](std::size_t, Window&, App&) { return text_label("custom"); });
        else
            menu.item(std::move(vovud_ui::MenuItem().id(ElementId(SharedString("row"), n)))
                          .label([](const headless::MenuItem&, Window&, App&) { return text_label("row"); })
                          .disabled(*e == 'd'));
    }
    return made;
}

// Each case opens a list in a fresh window, so no highlight or scroll position carries over from
// the case before.
template <typename T, typename Actions>
void check_key_table(std::function<Entity<T>(App&, const char*)> make, const char* kind)
{
    for (const KeyCase& c : key_cases) {
        // Empty until the click makes the popper call the builder, which leaves the handle here.
        // That is the test's only way to reach the open list's state, so it may be read only after
        // the overlay has been counted.
        auto opened = std::make_shared<std::optional<Entity<T>>>();
        KitWindow w(list_window<T>([&, opened](App& app) {
            *opened = make(app, c.entries);
            return **opened;
        }));
        // The trigger covers x from 20 to 120 and y from 20 to 50, so this lands inside it. The
        // other tests that use `list_window` with its default place click the same point.
        w.click(50, 35);
        ASSERT_EQ(w.overlay_count(), 1u) << kind;
        const auto state = w.app->read(**opened).state();
        // Setting the highlight by hand reaches starting points the keys cannot produce, such as a
        // disabled row or an index past the end.
        state->focused_ix = c.before;
        run_move<Actions>(w, c.move);
        // The message prints -1 for a case that starts with no highlight.
        EXPECT_EQ(state->focused_ix, c.after)
            << kind << " " << c.entries << " from " << (c.before ? int(*c.before) : -1) << " move " << int(c.move);
        EXPECT_EQ(w.overlay_count(), 1u) << "moving never closes";
    }
}

TEST(KitLists, SelectKeyboardTable)
{
    check_key_table<vovud_ui::SelectContent, SelectActions>(select_of, "select");
}

TEST(KitLists, MenuKeyboardTable) { check_key_table<vovud_ui::MenuContent, MenuActions>(menu_of, "menu"); }

// Rows are 32 high below 8 pixels of padding; the list opens 5 below the
// trigger's bottom edge at 50.
float row_center(int i) { return 50 + 5 + 8 + 32 * i + 16; }

TEST(KitLists, RowClickRunsOnceAndTheListIsGoneTheNextFrame)
{
    // The counters are shared with the row closures, so they can still be read once the list and
    // its rows are gone.
    auto clicks = std::make_shared<std::vector<int>>(2, 0);
    KitWindow select(list_window<vovud_ui::SelectContent>([clicks](App& app) {
        auto made = vovud_ui::SelectContent::create(app);
        for (int i = 0; i < 2; ++i)
            app.read(made).item(std::move(vovud_ui::SelectItem().label([](Window&, App&) { return text_label("row"); }))
                                    .on_click([clicks, i](Window&, App&) { ++(*clicks)[i]; }));
        return made;
    }));
    select.click(50, 35);
    ASSERT_EQ(select.overlay_count(), 1u);
    // `row_center(1)` is 50 + 5 + 8 + 32 + 16 = 111, the middle of the second row.
    select.click(60, row_center(1));
    // Comparing both counters shows that the click ran once and that the first row did not hear
    // it.
    EXPECT_EQ(*clicks, (std::vector<int>{0, 1}));
    EXPECT_EQ(select.overlay_count(), 0u);

    auto picked = std::make_shared<int>(0);
    KitWindow menu(list_window<vovud_ui::MenuContent>([picked](App& app) {
        auto made = vovud_ui::MenuContent::create(app);
        app.read(made).item(std::move(vovud_ui::MenuItem().label(
                                          [](const headless::MenuItem&, Window&, App&) { return text_label("Rename"); }))
                                .on_click([picked](Window&, App&) { ++*picked; }));
        return made;
    }));
    menu.click(50, 35);
    ASSERT_EQ(menu.overlay_count(), 1u);
    menu.click(60, row_center(0));
    EXPECT_EQ(*picked, 1);
    EXPECT_EQ(menu.overlay_count(), 0u);
}

// Enter and space act on the highlighted row as a click does, whether the
// keys or the pointer highlighted it, and a row that opens a drawer of its
// own opens it.
TEST(KitLists, EnterOrSpaceActsOnTheHighlightedMenuRow)
{
    // The counters and the drawer handle are shared by the three windows below, so the counts add
    // up from one part to the next. Slot 1 belongs to no row and has to stay 0.
    auto picked = std::make_shared<std::vector<int>>(3, 0);
    auto drawer = std::make_shared<std::optional<Entity<KitPopup>>>();
    auto make = [picked, drawer](App& app) {
        auto made = vovud_ui::MenuContent::create(app);
        const auto& menu = app.read(made);
        // These numbers are ids and counter slots, not positions: row 2 stands second in the list,
        // and the row that opens the drawer comes third.
        for (int i : {0, 2})
            menu.item(std::move(vovud_ui::MenuItem().id(ElementId(SharedString("row"), std::uint64_t(i))))
                          .label([](const headless::MenuItem&, Window&, App&) { return text_label("row"); })
                          .on_click([picked, i](Window&, App&) { ++(*picked)[i]; }));
        // The override hands over the finished row and makes it the trigger of a drawer. Acting on
        // the row therefore opens the drawer, and no counter changes.
        menu.item(vovud_ui::MenuItem()
                      .id(ElementId("opens"))
                      .render_override([drawer](const headless::MenuItem&, Div row, Window&, App&) {
                          return vovud_ui::PopperRoot<KitPopup>::drawer()
                              .child(std::move(row).child(text_label("Rename")).into_any_element())
                              .content([drawer](Window&, App& app) -> std::optional<Entity<KitPopup>> {
                                  *drawer = KitPopup::create(app);
                                  return *drawer;
                              })
                              .into_any_element();
                      }));
        return made;
    };

    KitWindow keys(list_window<vovud_ui::MenuContent>(make));
    keys.click(50, 35);
    ASSERT_EQ(keys.overlay_count(), 1u);
    keys.key("enter");
    // Enter without a highlight must neither pick the first row by default nor close the menu.
    EXPECT_EQ(*picked, (std::vector<int>{0, 0, 0})) << "nothing is highlighted yet";
    EXPECT_EQ(keys.overlay_count(), 1u);
    // The highlight goes from none to 0, to 1 and back to 0, so enter picks the first row. Passing
    // through 1 shows that the last position counts, not the first key.
    keys.key("down");
    keys.key("down");
    keys.key("up");
    keys.key("enter");
    keys.draw();
    EXPECT_EQ(*picked, (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(keys.overlay_count(), 0u);

    KitWindow pointer(list_window<vovud_ui::MenuContent>(make));
    pointer.click(50, 35);
    // The key highlights the first row, then the pointer moves to the second. Space has to follow
    // the pointer, so slot 2 rises, while the 1 in slot 0 is left from the window before.
    pointer.key("down");
    pointer.move(60, row_center(1));
    pointer.key("space");
    pointer.draw();
    EXPECT_EQ(*picked, (std::vector<int>{1, 0, 1}));
    EXPECT_EQ(pointer.overlay_count(), 0u);

    KitWindow opens(list_window<vovud_ui::MenuContent>(make));
    opens.click(50, 35);
    // From no highlight, up goes to the last row, which is the one with the drawer.
    opens.key("up");
    opens.key("enter");
    opens.draw();
    ASSERT_TRUE(*drawer);
    EXPECT_EQ(opens.overlay_count(), 1u) << "the menu closed, the drawer stays";
    // The overlay count alone could mean that the menu was still open. Quads in the popup's colour
    // show that the drawer's content is what was drawn.
    EXPECT_FALSE(opens.quads_of(popup_color).empty());
    EXPECT_EQ(*picked, (std::vector<int>{1, 0, 1}));
}

// Glyphs drawn inside a box.
std::size_t glyphs_within(KitWindow& w, float x0, float y0, float x1, float y1)
{
    // Counts only glyphs that lie wholly inside the box, so text crossing an edge is left out.
    // Each comparison adds 0 or 1.
    std::size_t n = 0;
    for (const auto& g : w.glyphs())
        n += left(g.bounds) >= x0 && left(g.bounds) + width(g.bounds) <= x1 && top(g.bounds) >= y0 &&
             top(g.bounds) + height(g.bounds) <= y1;
    return n;
}

TEST(KitLists, SearchSelectBuilderSeesEveryTypedQuery)
{
    // A missing query and an empty one are recorded as different values: the first is the call
    // made on opening, the second comes from a field that was emptied by hand.
    auto queries = std::make_shared<std::vector<std::optional<std::string>>>();
    KitWindow w(list_window<vovud_ui::SearchSelectContent>([queries](App& app) {
        auto made = vovud_ui::SearchSelectContent::create(app);
        app.read(made).placeholder(SharedString("Search models\xe2\x80\xa6"));
        app.read(made).rows_builder(std::make_shared<std::function<void(
                                        const std::optional<SharedString>&, vovud_ui::SearchSelectContent&, App&)>>(
            [queries](const std::optional<SharedString>& query, vovud_ui::SearchSelectContent& content, App&) {
                queries->push_back(query ? std::optional<std::string>(std::string(query->view())) : std::nullopt);
                // The builder is called again on the same content after each edit, so the old rows
                // have to go first or they would pile up.
                content.state()->items.clear();
                // One row per typed letter, so the rows show what was typed.
                const std::size_t n = query ? query->view().size() + 1 : 3;
                // With no query there are three rows, "ab" gives 2 + 1 = 3, and an emptied field
                // gives one, so the list is not left without rows.
                for (std::size_t i = 0; i < n; ++i)
                    vovud_ui::push_select_item(
                        *content.state(), vovud_ui::SelectItem().label([](Window&, App&) { return text_label("m"); }));
            }));
        return made;
    }));
    // Tests that edit a search field bind the headless default keys first, before the list is
    // opened and any key is sent.
    w.app->update([](App& cx) { cx.bind_keys(headless::default_key_bindings()); });
    w.click(50, 35);
    w.draw();
    ASSERT_EQ(w.overlay_count(), 1u);
    EXPECT_EQ(*queries, (std::vector<std::optional<std::string>>{std::nullopt})) << "once, before the first frame";
    bool wide = false;
    // The height limit leaves out single 32-pixel rows, so only the panel can pass. Its least
    // width is 12 × 16 = 192 pixels, far more than a row labelled "m" needs.
    for (const Quad& q : w.quads_of(Hsla::white()))
        wide |= height(q.bounds) > 60 && width(q.bounds) >= 12 * 16;
    EXPECT_TRUE(wide) << "the panel is at least 12 rem wide around its narrow rows";
    // "Search models…": 13 glyphs besides the blank, in the section above the rows.
    EXPECT_EQ(glyphs_within(w, 20, 55, 400, 55 + 8 + 20 + 8), 13u);

    ASSERT_TRUE(w.type("a"));
    ASSERT_TRUE(w.type("b"));
    key(w, "backspace");
    key(w, "backspace");
    // Each keystroke causes exactly one call with the full text so far. The last entry is an empty
    // string and not a missing value, though the field looks the same as on opening.
    EXPECT_EQ(*queries, (std::vector<std::optional<std::string>>{std::nullopt, "a", "ab", "a", ""}));
    EXPECT_EQ(w.overlay_count(), 1u);

    // The keys still move the highlight while the field has the focus.
    key(w, "down");
    std::size_t highlighted = 0;
    // Other quads may share this colour, so only those exactly one row high are counted. Two hits
    // would mean that a highlight was left behind.
    for (const Quad& q : w.quads_of(radix_themes::scale_of(w.theme(), std::nullopt, theme::ColorVariant::Primary).alpha(4)))
        highlighted += height(q.bounds) == 32;
    EXPECT_EQ(highlighted, 1u) << "the soft Primary highlight";
}

TEST(KitLists, SearchMenuCallsItsOwnerOnceOpenedAndOnEveryEdit)
{
    auto queries = std::make_shared<std::vector<std::optional<std::string>>>();
    KitWindow w(list_window<vovud_ui::SearchMenuContent>([queries](App& app) {
        auto made = vovud_ui::SearchMenuContent::create(app);
        app.read(made).query_callback(std::make_shared<std::function<void(
                                          const std::optional<SharedString>&, vovud_ui::SearchMenuContent&, App&)>>(
            [queries](const std::optional<SharedString>& query, vovud_ui::SearchMenuContent& menu, App&) {
                queries->push_back(query ? std::optional<std::string>(std::string(query->view())) : std::nullopt);
                // The placeholder is set inside the callback, so it can show in the first frame
                // only if the callback has run before that frame. The count of 14 glyphs below
                // depends on it.
                menu.borrow_state_mut().placeholder = SharedString("Search prompts\xe2\x80\xa6");
                menu.state()->items.clear();
                // The rows have just been removed, so an old highlight index could point at a
                // different row or past the end.
                menu.state()->focused_ix.reset();
                // The empty state goes in as a custom entry, the kind of entry that the key moves
                // skip.
                menu.state()->items.push_back(headless::MenuRow::custom_row(
                    std::make_shared<std::function<AnyElement(std::size_t, Window&, App&)>>(
                        [](std::size_t, Window&, App&) {
                            return vovud_ui::empty_state_box(Div(), StyleRefinement{}).into_any_element();
                        })));
            }));
        return made;
    }));
    w.app->update([](App& cx) { cx.bind_keys(headless::default_key_bindings()); });
    w.click(50, 35);
    w.draw();
    ASSERT_EQ(w.overlay_count(), 1u);
    EXPECT_EQ(*queries, (std::vector<std::optional<std::string>>{std::nullopt}));
    // "Search prompts…": 14 glyphs besides the blank.
    EXPECT_EQ(glyphs_within(w, 20, 55, 400, 55 + 8 + 20 + 8), 14u);
    ASSERT_TRUE(w.type("q"));
    key(w, "backspace");
    EXPECT_EQ(*queries, (std::vector<std::optional<std::string>>{std::nullopt, "q", ""}));
    // The empty state is no row: the keys highlight nothing.
    key(w, "down");
    // Escape closes the menu with the search field focused, and the down key before it has not
    // changed that.
    key(w, "escape");
    EXPECT_EQ(w.overlay_count(), 0u);
}

// A search menu opened near the window's right edge is pushed left to fit
// its widest row; typing that leaves only narrow rows keeps its width, so it
// stays where it opened instead of jumping sideways.
TEST(KitLists, ASearchMenuKeepsItsPlaceWhileTheSearchNarrowsItsRows)
{
    // The trigger starts at x = 480 in a window 600 wide. That leaves room for the narrow rows but
    // not for the long one, so the panel has to move left.
    KitWindow w(list_window<vovud_ui::SearchMenuContent>(
        [](App& app) {
            auto made = vovud_ui::SearchMenuContent::create(app);
            app.read(made).query_callback(std::make_shared<std::function<void(
                                              const std::optional<SharedString>&, vovud_ui::SearchMenuContent&, App&)>>(
                [](const std::optional<SharedString>& query, vovud_ui::SearchMenuContent& menu, App& app) {
                    menu.state()->items.clear();
                    menu.state()->focused_ix.reset();
                    // The first call has no query and a cleared field has an empty one; both list
                    // all the names.
                    const bool all = !query || query->view().empty();
                    for (const char* name : {"Short", "A far longer prompt name than the rest", "Tiny"}) {
                        // The filter goes by length and ignores the letters typed: "Short" with 5
                        // and "Tiny" with 4 characters stay, the long name goes. Any query
                        // therefore removes the widest row.
                        if (!all && std::string_view(name).size() > 5)
                            continue;
                        menu.menu().read(app).item(vovud_ui::MenuItem().label(
                            [name](const headless::MenuItem&, Window&, App&) { return text_label(name); }));
                    }
                }));
            return made;
        },
        480));
    w.app->update([](App& cx) { cx.bind_keys(headless::default_key_bindings()); });
    // Finds the widest white quad taller than 60 pixels, which leaves out single rows. White is
    // the panel's colour in the look this window starts with.
    auto panel = [&] {
        std::optional<Quad> widest;
        for (const Quad& q : w.quads_of(Hsla::white()))
            if (height(q.bounds) > 60 && (!widest || width(q.bounds) > width(widest->bounds)))
                widest = q;
        return widest;
    };
    // The trigger covers x from 480 to 580 here, so the usual click point would miss it.
    w.click(530, 35);
    w.draw();
    ASSERT_EQ(w.overlay_count(), 1u);
    const auto opened = panel();
    ASSERT_TRUE(opened);
    // If the panel had not been pushed left at first, the later comparisons would hold even for a
    // menu that does not keep its width, so the test stops here.
    ASSERT_LT(left(opened->bounds), 480.0f) << "pushed left of the trigger by its long row";
    EXPECT_LE(left(opened->bounds) + width(opened->bounds), 600.0f);

    ASSERT_TRUE(w.type("s"));
    w.draw();
    const auto filtered = panel();
    ASSERT_TRUE(filtered);
    // Place and width are both compared: a panel that kept its left edge but shrank would pass the
    // first check alone.
    EXPECT_EQ(left(filtered->bounds), left(opened->bounds));
    EXPECT_EQ(width(filtered->bounds), width(opened->bounds));
    // Clearing the field brings the long row back, and the panel must not be placed anew for that
    // either.
    key(w, "backspace");
    const auto cleared = panel();
    ASSERT_TRUE(cleared);
    EXPECT_EQ(left(cleared->bounds), left(opened->bounds));
}

// A 150-pixel trigger with a label far wider than itself.
KitWindow::Build long_trigger()
{
    return [](Window&, App&) {
        Div root;
        root.style().display = Display::Flex;
        root.style().align_items = AlignItems::Start;
        // The root has no padding, so the trigger covers x from 0 to 150, the range the chevron
        // checks below use.
        vovud_ui::SelectTrigger trigger =
            std::move(vovud_ui::SelectTrigger().label("A model name far longer than its trigger")).size(2);
        trigger.style().size.width = Length(Pixels(150));
        root.child(std::move(trigger).into_any_element());
        return root.into_any_element();
    };
}

TEST(KitLists, LongTriggerLabelEndsInAnEllipsisWithTheChevronInPlace)
{
    KitWindow w(long_trigger());
    w.app->update([](App& cx) { serve_kit_icons(cx); });
    // Both looks are drawn in the same window, so the chevron is searched for again after each
    // change of variant.
    for (auto variant : {theme::ThemeVariant::RadixThemes, theme::ThemeVariant::BriselUI}) {
        w.theme().variant = variant;
        w.draw();
        // The chevron is the one square sprite, at the trigger's right end.
        std::optional<MonochromeSprite> chevron;
        // `glyphs()` returns letters and icons alike. The test for a square of at least 12 pixels
        // picks out the icon, as the letters of the label are smaller or not square.
        for (const auto& s : w.glyphs())
            if (width(s.bounds) == height(s.bounds) && width(s.bounds) >= 12)
                chevron = s;
        ASSERT_TRUE(chevron) << int(variant);
        EXPECT_LE(left(chevron->bounds) + width(chevron->bounds), 150.0f);
        // The lower limit keeps the chevron at the right end; one that simply followed a shorter
        // label would fail here.
        EXPECT_GT(left(chevron->bounds), 110.0f);
        std::size_t text = 0;
        for (const auto& g : w.glyphs()) {
            // The chevron is in the same list as the letters and is told apart by its bounds, so
            // that it is not counted as text.
            if (g.bounds == chevron->bounds)
                continue;
            ++text;
            EXPECT_LE(left(g.bounds) + width(g.bounds), left(chevron->bounds)) << "the label stops before the chevron";
        }
        // The whole label has 33 letters, and blanks draw no glyph. Fewer than 30 therefore means
        // that it was cut, and more than 3 that it was not reduced to little but the ellipsis.
        EXPECT_GT(text, 3u);
        EXPECT_LT(text, 30u) << "cut short, with the ellipsis";
    }
}

void wheel(KitWindow& w, float x, float y, float dy)
{
    // The pointer is moved to the place first, so the window has it over the list when the wheel
    // event arrives.
    w.move(x, y);
    ScrollWheelEvent event;
    event.position = {Pixels(x), Pixels(y)};
    event.delta = ScrollDelta::pixels({Pixels(0), Pixels(dy)});
    w.test_window->simulate_input(std::move(event));
    w.draw();
}

// Whether row `i` of a size-1 list (32 px rows below 8 px of padding) lies
// whole in the list's view, as of the last frame.
bool row_in_view(const headless::SelectContentState& list, std::size_t i)
{
    // The view's bounds stay put while the offset turns negative as the list scrolls down, so
    // their sum gives the row's place on screen. Row 25 starts 8 + 800 = 808 pixels into the
    // content; in a view 300 high it is whole once the offset is -540 or lower.
    const Bounds<Pixels> view = list.scroll_handle.bounds();
    const float top = view.origin.y.value + list.scroll_handle.offset().y.value + 8 + 32 * float(i);
    // A view that has not been laid out has no height and counts as showing nothing. Half a pixel
    // of slack on each side absorbs rounding.
    return view.size.height.value > 0 && top >= view.origin.y.value - 0.5f &&
           top + 32 <= view.origin.y.value + view.size.height.value + 0.5f;
}

// 30 rows in a 600 × 400 window: the box holds 300 px of the 976.
TEST(KitLists, ALongSelectOpensAtItsChoiceAndScrollsByWheelAndKeys)
{
    auto opened = std::make_shared<std::optional<Entity<vovud_ui::SelectContent>>>();
    KitWindow w(list_window<vovud_ui::SelectContent>([opened](App& app) {
        auto made = select_of(app, "iiiiiiiiiiiiiiiiiiiiiiiiiiiiii");
        // Row 25 is far outside the first 300 pixels, so it can be in view only if opening the
        // list scrolled to it.
        app.read(made).set_selected(25);
        *opened = made;
        return made;
    }));
    w.click(50, 35);
    w.draw();
    ASSERT_EQ(w.overlay_count(), 1u);
    const auto list = w.app->read(**opened).state();
    EXPECT_LE(list->scroll_handle.bounds().size.height.value, 300.0f);
    EXPECT_TRUE(row_in_view(*list, 25)) << "the list opens at its chosen row";
    // Had the box grown to hold all the rows, both checks would see their row. That the first row
    // is out of view shows that the list really scrolled.
    EXPECT_FALSE(row_in_view(*list, 0));

    // Ten turns of 200 pixels make 2000, more than the whole content of 976, so the list has to
    // stop at its start and not run past it.
    for (int i = 0; i < 10; ++i)
        wheel(w, 60, 200, 200);
    EXPECT_TRUE(row_in_view(*list, 0)) << "the wheel brings the first row back";
    EXPECT_FALSE(row_in_view(*list, 29));

    // The pointer leaves the list first, because rows scrolling beneath it could take the
    // highlight from the keys.
    w.move(590, 390);
    // Starting from no highlight, the first down key lands on row 0, so 20 presses end on row 19.
    list->focused_ix.reset();
    for (int i = 0; i < 20; ++i)
        key(w, "down");
    w.draw();
    ASSERT_EQ(list->focused_ix, 19u);
    EXPECT_TRUE(row_in_view(*list, 19)) << "the highlight stays in view";
    // 19 presses lead from row 19 back to row 0, and the view has to follow upwards as well.
    for (int i = 0; i < 19; ++i)
        key(w, "up");
    w.draw();
    EXPECT_TRUE(row_in_view(*list, 0));
}

// A select opened from a trigger wider than its rows is as wide as the
// trigger; a menu keeps its own width.
TEST(KitLists, ASelectIsNeverNarrowerThanItsTrigger)
{
    // The window is built by hand because `list_window` has a fixed trigger 100 pixels wide, and
    // this one must be wider than the rows labelled "row".
    KitWindow w([](Window&, App&) {
        auto content = std::make_shared<headless::PopperRoot<vovud_ui::SelectContent>::ContentBuilder>(
            [](Window&, App& a) -> std::optional<Entity<vovud_ui::SelectContent>> { return select_of(a, "ii"); });
        Div trigger;
        trigger.style().size.width = Length(Pixels(240));
        trigger.style().size.height = Length(Pixels(30));
        headless::PopperAnchor below;
        below.popper_anchor_type = headless::PopperAnchorType::Component;
        below.component_corner = headless::Corner::BottomLeft;
        return Div()
            .child(headless::PopperRoot<vovud_ui::SelectContent>(ElementId("root"), std::move(trigger).into_any_element(),
                                                                 content)
                       .anchor(below)
                       .into_any_element())
            .into_any_element();
    });
    // There is no padding here, so the trigger covers y from 0 to 30 and the click goes to its
    // middle.
    w.click(50, 15);
    ASSERT_EQ(w.overlay_count(), 1u);
    float widest = 0;
    // The panel is the widest white quad, so the largest width is the one to compare with the
    // trigger's 240.
    for (const Quad& q : w.quads_of(Hsla::white()))
        widest = std::max(widest, width(q.bounds));
    EXPECT_GE(widest, 240.0f);
}

// A search menu's field keeps the keyboard while the keys and the pointer
// move the highlight; enter picks the highlighted row.
TEST(KitLists, TheSearchMenuFieldKeepsTheKeyboardAndEnterPicksTheHighlight)
{
    auto queries = std::make_shared<std::vector<std::string>>();
    auto picked = std::make_shared<std::vector<int>>(3, 0);
    KitWindow w(list_window<vovud_ui::SearchMenuContent>([queries, picked](App& app) {
        auto made = vovud_ui::SearchMenuContent::create(app);
        app.read(made).query_callback(std::make_shared<std::function<void(
                                          const std::optional<SharedString>&, vovud_ui::SearchMenuContent&, App&)>>(
            [queries, picked](const std::optional<SharedString>& query, vovud_ui::SearchMenuContent& menu, App& a) {
                // The call made on opening has no query and is not recorded, so the list holds
                // only what was typed.
                if (query)
                    queries->emplace_back(query->view());
                menu.state()->items.clear();
                // Each edit drops the highlight. The count of down keys before enter starts from
                // none for this reason.
                menu.state()->focused_ix.reset();
                for (int i = 0; i < 3; ++i)
                    a.read(menu.menu())
                        .item(std::move(vovud_ui::MenuItem().id(ElementId(SharedString("prompt"), std::uint64_t(i))))
                                  .label([](const headless::MenuItem&, Window&, App&) { return text_label("row"); })
                                  .on_click([picked, i](Window&, App&) { ++(*picked)[i]; }));
            }));
        return made;
    }));
    w.app->update([](App& cx) { cx.bind_keys(headless::default_key_bindings()); });
    w.click(50, 35);
    w.draw();
    ASSERT_EQ(w.overlay_count(), 1u);
    // This puts a highlight on a row before the first letter is typed, so a field that lost the
    // keyboard to the rows would miss the "a".
    key(w, "down");
    ASSERT_TRUE(w.type("a"));
    // Rows start below the 36 px search section.
    w.move(60, 55 + 37 + 8 + 32 * 1 + 16);
    w.draw();
    // The pointer now rests on the second row, and typing must still reach the field.
    ASSERT_TRUE(w.type("b"));
    key(w, "backspace");
    EXPECT_EQ(*queries, (std::vector<std::string>{"a", "ab", "a"})) << "typing reaches the field after the keys and the pointer";
    // The backspace has rebuilt the rows and cleared the highlight, so two down keys go to 0 and
    // then 1, and enter picks the second row.
    key(w, "down");
    key(w, "down");
    key(w, "enter");
    w.draw();
    EXPECT_EQ(*picked, (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(w.overlay_count(), 0u);
}

TEST(KitLists, AnOpenListTakesTheOtherLookAtTheNextFrame)
{
    // Three items and a separator make the panel more than 3 × 32 + 16 = 112 pixels high, which
    // lets the check below tell it from its rows by a height over 100.
    KitWindow w(list_window<vovud_ui::SelectContent>([](App& app) { return select_of(app, "iisi"); }));
    w.click(50, 35);
    ASSERT_EQ(w.overlay_count(), 1u);
    auto panel = [&](Hsla color) {
        for (const Quad& q : w.quads_of(color))
            if (height(q.bounds) > 100)
                return true;
        return false;
    };
    EXPECT_TRUE(panel(Hsla::white()));
    key(w, "down");
    // The variant changes while the list is open and nothing is clicked again, so the new colours
    // can come only from redrawing the same list.
    w.theme().variant = theme::ThemeVariant::BriselUI;
    w.draw();
    // The old panel has to be gone as well: a panel drawn in both colours would pass the next
    // check alone.
    EXPECT_FALSE(panel(Hsla::white()));
    EXPECT_TRUE(panel(w.theme().polychromy().muted_scales.solid.step(2)));
    // The highlight lives in the shared state: the first row is still it.
    EXPECT_FALSE(w.quads_of(w.theme().polychromy().muted_scales.solid.step(9)).empty());
    // Another move under the second look shows that the keys still reach the list after the
    // switch, before it changes back.
    key(w, "down");
    w.theme().variant = theme::ThemeVariant::RadixThemes;
    w.draw();
    EXPECT_TRUE(panel(Hsla::white()));
    // The highlight must also survive the way back, now in the first look's own colour for it.
    EXPECT_FALSE(w.quads_of(radix_themes::gray(w.theme(), 9)).empty());
}

} // namespace
} // namespace vovud_ui_test
