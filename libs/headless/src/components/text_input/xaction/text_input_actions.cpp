/*
 * Connects the editing, movement, selection and clipboard actions of a text input to its
 * TextInputRenderer. Each binding on the renderer stops the action from going further, leases the
 * entity and runs a small lambda; moves and selections go through on_move, which also restarts the
 * caret blink and notifies. Offsets are UTF-8 byte positions throughout, except for the ranges
 * given to replace_text_in_range, which are UTF-16. Changes to the text go through that method or
 * through undo and redo. register_text_field_actions adds the enter and paste behaviour of a
 * single-line field.
 */
#include "headless/components/text_input/text_input_actions.hpp"

#include <xlog/log.hpp>
#include <xstd/text.hpp>

#include <rizu/clipboard.hpp>
#include <rizu/window.hpp>

#include "headless/actions.hpp"

namespace headless {

namespace actions_impl {

constexpr const char* movement = "headless::components::text_input::xaction::text_input_movement_actions";
constexpr const char* selecting = "headless::components::text_input::xaction::text_input_selection_actions";
constexpr const char* editing = "headless::components::text_input::xaction::text_input_edit_actions";
constexpr const char* function = "headless::components::text_input::xaction::text_input_function_actions";

using Renderer = rizu::Entity<TextInputRenderer>;
using Cx = TextInputRenderer::Cx;

// A listener that leases the renderer and runs `work`.
template <typename A, typename Work>
void on(rizu::Div& box, const Renderer& renderer, const char* target, const char* log, Work work)
{
    // The pointers target and log are stored as they are, so they must outlive the box, as string
    // literals do. The lambda work is copied into the listener and should capture nothing tied to
    // the registering call.
    box.on_action<A>([renderer, target, log, work](const A&, rizu::Window& window, rizu::App& app) {
        XLOG_DEBUG(target, "{}", log);
        // Handled: an earlier binding of the same keystroke must not run too.
        app.stop_propagation();
        app.update(renderer, [&](TextInputRenderer& r, Cx& cx) { work(r, cx, window); });
    });
}

// Movement and selection restart the blink first and notify last.
template <typename A, typename Work>
void on_move(rizu::Div& box, const Renderer& renderer, const char* target, const char* log, Work work)
{
    // Built on top of the plain form, so blink, work and notification all happen within one lease.
    // An early return inside work only leaves that lambda, and the notification still follows.
    on<A>(box, renderer, target, log, [work](TextInputRenderer& r, Cx& cx, rizu::Window& window) {
        text::restart_caret_blink(r.cursor, cx.entity().entity_id(), cx.app);
        work(r, cx, window);
        cx.notify();
    });
}

// Without a line for the caret, this and caret_line_end fall back to the start and end of the
// whole text, so the line actions then treat it as one line.
std::size_t caret_line_start(const TextInputRenderer& r)
{
    auto line = r.line_for_index(r.caret_index());
    return line ? line->start : 0;
}

std::size_t caret_line_end(const TextInputRenderer& r)
{
    auto line = r.line_for_index(r.caret_index());
    return line ? line->end : r.text().len();
}

// Deletes [start, end) through the primitive, which takes UTF-16 ranges.
void delete_range(TextInputRenderer& r, std::size_t start, std::size_t end, rizu::Window& window, Cx& cx)
{
    // Both ends are converted, because the two encodings count differently: in "éa" the letter a
    // is bytes [2, 3) but UTF-16 units [1, 2).
    Utf16Range range{xstd::utf8_to_utf16_offset(r.text(), start), xstd::utf8_to_utf16_offset(r.text(), end)};
    r.replace_text_in_range(range, "", window, cx);
}

// Deletes the selection when there is one, else [from(caret), caret) or
// [caret, to(caret)).
template <typename Span>
void delete_or(TextInputRenderer& r, rizu::Window& window, Cx& cx, Span span)
{
    // An active selection wins, and span is not called at all. Otherwise span must return its pair
    // in ascending order, with the caret as one end. At a line's start, deleting to the line start
    // yields an empty range.
    if (r.selection.borrow()->is_active) {
        r.replace_text_in_range(std::nullopt, "", window, cx);
        return;
    }
    auto [start, end] = span(r, r.caret_index());
    delete_range(r, start, end, window, cx);
}

// Collapses an active selection to one of its ends, else moves to `target`.
template <typename Target>
void collapse_or_move(TextInputRenderer& r, Cx& cx, bool to_start, Target target)
{
    // The target is only computed when nothing is selected. With [4, 9) selected, a move towards
    // the start goes to 4 and one towards the end goes to 9, however far the target would have
    // been.
    if (auto selected = text::selection_range(r.selection)) {
        r.move_to(to_start ? selected->first : selected->second, cx);
        return;
    }
    r.move_to(target(r), cx);
}

void copy_selection(TextInputRenderer& r, rizu::App& app)
{
    auto selected = text::selection_range(r.selection);
    // Without a selection the clipboard keeps its old content.
    if (!selected)
        return;
    app.platform().write_to_clipboard(rizu::ClipboardItem::new_string(r.text().slice(selected->first, selected->second)));
}

} // namespace actions_impl

rizu::Div register_text_input_actions(rizu::Div box, const rizu::Entity<TextInputRenderer>& renderer)
{
    using namespace actions_impl;
    using namespace text_input;
    using W = rizu::Window;

    // Needs no renderer, so it is bound directly and not through the helpers.
    box.on_action<ShowCharacterPalette>([](const ShowCharacterPalette&, W&, rizu::App& app) {
        app.stop_propagation();
        // The platform windows here have no character palette to show.
        XLOG_DEBUG(function, "show_character_palette");
    });
    // Selections step by grapheme, so a letter followed by a combining accent is taken as one even
    // though it is several bytes long. The step starts from the caret, which is the moving end of
    // the selection.
    on_move<SelectLeft>(box, renderer, selecting, "select left", [](TextInputRenderer& r, Cx&, W&) {
        r.select_to(xstd::previous_grapheme_boundary(r.text(), r.caret_index()));
    });
    on_move<SelectRight>(box, renderer, selecting, "select right", [](TextInputRenderer& r, Cx&, W&) {
        r.select_to(xstd::next_grapheme_boundary(r.text(), r.caret_index()));
    });
    // The word, line and text variants differ only in the offset they pass to select_to.
    on_move<SelectStartWord>(box, renderer, selecting, "select start word",
                                   [](TextInputRenderer& r, Cx&, W&) { r.select_to(r.previous_word_start(r.caret_index())); });
    on_move<SelectEndWord>(box, renderer, selecting, "select end word",
                                 [](TextInputRenderer& r, Cx&, W&) { r.select_to(r.next_word_end(r.caret_index())); });
    on_move<SelectHome>(box, renderer, selecting, "select home",
                              [](TextInputRenderer& r, Cx&, W&) { r.select_to(0); });
    on_move<SelectEnd>(box, renderer, selecting, "select end",
                             [](TextInputRenderer& r, Cx&, W&) { r.select_to(r.text().len()); });
    on_move<SelectStartLine>(box, renderer, selecting, "select start line",
                                   [](TextInputRenderer& r, Cx&, W&) { r.select_to(caret_line_start(r)); });
    on_move<SelectEndLine>(box, renderer, selecting, "select end line",
                                 [](TextInputRenderer& r, Cx&, W&) { r.select_to(caret_line_end(r)); });
    // The order matters: move_to collapses whatever was selected and puts the fixed end at 0, and
    // select_to then extends from there to the end.
    on_move<SelectAll>(box, renderer, selecting, "select all", [](TextInputRenderer& r, Cx& cx, W&) {
        r.move_to(0, cx);
        r.select_to(r.text().len());
    });
    // The deletions use the plain form of the helper, so their lambdas neither restart the blink
    // nor notify by themselves; they hand the context on to replace_text_in_range.
    on<DeleteStartLine>(box, renderer, editing, "delete to line start",
                              [](TextInputRenderer& r, Cx& cx, W& w) {
                                  delete_or(r, w, cx, [](TextInputRenderer& t, std::size_t c) {
                                      return std::pair(caret_line_start(t), c);
                                  });
                              });
    on<DeleteEndLine>(box, renderer, editing, "delete to line end",
                            [](TextInputRenderer& r, Cx& cx, W& w) {
                                delete_or(r, w, cx, [](TextInputRenderer& t, std::size_t c) {
                                    return std::pair(c, caret_line_end(t));
                                });
                            });
    on<DeleteStartWord>(box, renderer, editing, "delete to word start",
                              [](TextInputRenderer& r, Cx& cx, W& w) {
                                  delete_or(r, w, cx, [](TextInputRenderer& t, std::size_t c) {
                                      return std::pair(t.previous_word_start(c), c);
                                  });
                              });
    // Removes a whole grapheme before the caret, so an accent and its letter go together. Delete
    // does the same on the other side.
    on<Backspace>(box, renderer, editing, "backspace", [](TextInputRenderer& r, Cx& cx, W& w) {
        delete_or(r, w, cx, [](TextInputRenderer& t, std::size_t c) {
            return std::pair(xstd::previous_grapheme_boundary(t.text(), c), c);
        });
    });
    on<Delete>(box, renderer, editing, "delete", [](TextInputRenderer& r, Cx& cx, W& w) {
        delete_or(r, w, cx, [](TextInputRenderer& t, std::size_t c) {
            return std::pair(c, xstd::next_grapheme_boundary(t.text(), c));
        });
    });
    // "ctrl-delete" is bound to this after Delete, so it must do something.
    on<DeleteEndWord>(box, renderer, editing, "delete to word end",
                            [](TextInputRenderer& r, Cx& cx, W& w) {
                                delete_or(r, w, cx, [](TextInputRenderer& t, std::size_t c) {
                                    return std::pair(c, t.next_word_end(c));
                                });
                            });
    // The copy must come before the replacement, which removes the selected text. With no
    // selection, both the text and the clipboard stay untouched.
    on<Cut>(box, renderer, editing, "cut", [](TextInputRenderer& r, Cx& cx, W& w) {
        if (!r.selection.borrow()->is_active)
            return;
        copy_selection(r, cx.app);
        r.replace_text_in_range(std::nullopt, "", w, cx);
    });
    on<Copy>(box, renderer, editing, "copy",
                   [](TextInputRenderer& r, Cx& cx, W&) { copy_selection(r, cx.app); });
    // Undo and redo are left to the renderer; nothing is recorded here.
    on<Undo>(box, renderer, function, "undo", [](TextInputRenderer& r, Cx& cx, W& w) { r.undo(w, cx); });
    on<Redo>(box, renderer, function, "redo", [](TextInputRenderer& r, Cx& cx, W& w) { r.redo(w, cx); });
    // An offset at a soft wrap has two places on screen: the end of the upper row (Left bias) and
    // the start of the lower row (Right bias). Left visits both. With a wrap at 10 and the caret
    // at 11, single-byte letters give 10 on the lower row, 10 on the upper row, then 9.
    on_move<Left>(box, renderer, movement, "left", [](TextInputRenderer& r, Cx& cx, W&) {
        if (auto selected = text::selection_range(r.selection)) {
            r.move_to(selected->first, cx);
            return;
        }
        const std::size_t caret = r.caret_index();
        // Only the side changes here, not the index, so this press moves the caret up to the end
        // of the row above.
        if (r.cursor.borrow()->bias == text::Bias::Right && r.is_soft_wrap(caret)) {
            text::set_caret_bias(r.cursor, text::Bias::Left);
            return;
        }
        text::set_caret_index(r.cursor, xstd::previous_grapheme_boundary(r.text(), caret));
        // Coming from the right, the caret first meets the lower row's start, hence the Right
        // bias. With a Left bias it would jump to the upper row at once.
        text::set_caret_bias(r.cursor, text::Bias::Right);
        text::restart_caret_blink(r.cursor, cx.entity().entity_id(), cx.app);
        text::clear_selection(r.selection);
    });
    // The mirror image of Left. With a wrap at 10, going right from 9 gives 10 at the end of the
    // upper row, then 10 at the start of the lower row, then 11.
    on_move<Right>(box, renderer, movement, "right", [](TextInputRenderer& r, Cx& cx, W&) {
        if (auto selected = text::selection_range(r.selection)) {
            r.move_to(selected->second, cx);
            return;
        }
        const std::size_t caret = r.caret_index();
        if (r.cursor.borrow()->bias == text::Bias::Left && r.is_soft_wrap(caret)) {
            text::set_caret_bias(r.cursor, text::Bias::Right);
            return;
        }
        text::set_caret_index(r.cursor, xstd::next_grapheme_boundary(r.text(), caret));
        // The Left bias keeps the caret on the row it was travelling along when it reaches a wrap.
        text::set_caret_bias(r.cursor, text::Bias::Left);
        text::restart_caret_blink(r.cursor, cx.entity().entity_id(), cx.app);
        text::clear_selection(r.selection);
    });
    // From here on, the flag given to collapse_or_move must match the direction of the move: true
    // picks the selection's start, false its end.
    on_move<StartWord>(box, renderer, movement, "start word", [](TextInputRenderer& r, Cx& cx, W&) {
        collapse_or_move(r, cx, true, [](TextInputRenderer& t) { return t.previous_word_start(t.caret_index()); });
    });
    on_move<EndWord>(box, renderer, movement, "end word", [](TextInputRenderer& r, Cx& cx, W&) {
        collapse_or_move(r, cx, false, [](TextInputRenderer& t) { return t.next_word_end(t.caret_index()); });
    });
    // Home and End aim at the ends of the whole text, while StartLine and EndLine below stay
    // within the caret's line.
    on_move<Home>(box, renderer, movement, "home", [](TextInputRenderer& r, Cx& cx, W&) {
        collapse_or_move(r, cx, true, [](TextInputRenderer&) { return std::size_t{0}; });
    });
    on_move<End>(box, renderer, movement, "end", [](TextInputRenderer& r, Cx& cx, W&) {
        collapse_or_move(r, cx, false, [](TextInputRenderer& t) { return t.text().len(); });
    });
    on_move<StartLine>(box, renderer, movement, "start line", [](TextInputRenderer& r, Cx& cx, W&) {
        collapse_or_move(r, cx, true, [](TextInputRenderer& t) { return caret_line_start(t); });
    });
    on_move<EndLine>(box, renderer, movement, "end line", [](TextInputRenderer& r, Cx& cx, W&) {
        collapse_or_move(r, cx, false, [](TextInputRenderer& t) { return caret_line_end(t); });
    });
    return box;
}

// Adds only what differs for a single-line field: a bare enter is passed on as an action, and
// pasted text is flattened to one line.
rizu::Div register_text_field_actions(rizu::Div box, const rizu::Entity<TextInputRenderer>& renderer)
{
    // A field has one line, so enter is for what holds it (a dialog's or a
    // drawer's primary button): sent as an action up the focused path.
    box.on_key_down([](const rizu::KeyDownEvent& e, rizu::Window& window, rizu::App& app) {
        // Enter with any modifier held is not turned into the action, so such combinations stay
        // free for other bindings.
        if (e.keystroke.key == "enter" && e.keystroke.modifiers.number_of_modifiers() == 0)
            window.dispatch_action(text_input::Enter{}, app);
    });
    box.on_action<text_input::Paste>(
        [renderer](const text_input::Paste&, rizu::Window& window, rizu::App& app) {
            XLOG_DEBUG("headless::components::text_field::xaction::text_field_actions", "paste");
            app.stop_propagation();
            app.update(renderer, [&](TextInputRenderer& r, TextInputRenderer::Cx& cx) {
                auto item = cx.app.platform().read_from_clipboard();
                // Returning here leaves only the inner lambda; propagation was stopped before, so
                // an empty clipboard does not pass the paste on.
                if (!item)
                    return;
                std::string text = item->text().value_or(std::string());
                // Each newline becomes one space, so "a\nb" is pasted as "a b" and the words stay
                // apart. It has to happen before the insertion, because the field holds a single
                // line.
                std::replace(text.begin(), text.end(), '\n', ' ');
                r.replace_text_in_range(std::nullopt, text, window, cx);
            });
        });
    return box;
}

} // namespace headless
