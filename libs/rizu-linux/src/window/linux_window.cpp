/*
 * Opens an SDL window with an OpenGL renderer on X11, draws scenes into it and tears it down.
 * LinuxWindow is a handle over a shared WindowState, which holds the SDL window, the renderer, the
 * stored callbacks and the bounds. open() creates the window hidden; a visible one is mapped by
 * render() once its first frame is drawn. Resizing, activating, toggling fullscreen on a visible
 * window and final destruction run as tasks spawned on the platform, and these share the state, so
 * they can run after the handle is gone. destroy_native() clears sdl and renderer, which is why
 * methods test them first. Bounds are kept in logical pixels and multiplied by the scale factor on
 * their way to SDL.
 */
#include "rizu-linux/window/linux_window.hpp"

#include "platform/x11_queries.hpp"

#include <cmath>

#include <xlog/log.hpp>
#include <xstd/fx_hash.hpp>

#include "input/keyboard.hpp"
#include "rizu-linux/shell/shell.hpp"
#include "rizu-linux/renderer/gl_atlas.hpp"
#include "rizu-linux/renderer/sdl_window_surface.hpp"
#include "window/window_state.hpp"

namespace rizu_linux {

namespace {

constexpr auto linux_window_log = "rizu_linux::window";

// Rounds to the nearest int, halves away from zero, so 13.5 gives 14. Converting a NaN or an
// out-of-range float to int is undefined in C++, so NaN becomes 0 and large values stop at the
// ends of the int range.
int saturate(float v)
{
    if (std::isnan(v))
        return 0;
    // As a float this constant rounds up to 2147483648. The test still works, because the next
    // float below it is 2147483520, which fits an int.
    if (v >= 2147483647.0f)
        return 2147483647;
    // The minimum is written as a subtraction because the literal 2147483648 does not fit an int.
    if (v <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int>(std::lround(v));
}

// SDL hands back the raw pointer given to SDL_SetWindowHitTest. It stays valid because
// destroy_native() destroys the SDL window at the latest from ~WindowState, before the state's
// memory goes.
SDL_HitTestResult SDLCALL hit_test_thunk(SDL_Window*, const SDL_Point* area, void* data)
{
    return static_cast<WindowState*>(data)->hit_test(*area);
}

// Without an id the first display wins. An id that matches none also falls back to the first: with
// displays 0 and 1, asking for 7 gives 0. The result is null only when the list is empty.
std::shared_ptr<LinuxDisplay> target_display(const std::vector<std::shared_ptr<LinuxDisplay>>& displays,
                                             std::optional<std::uint32_t> id)
{
    for (const auto& d : displays) {
        if (!id || d->id() == *id)
            return d;
    }
    return displays.empty() ? nullptr : displays.front();
}

} // namespace

// Covers states that no task destroyed, such as one dropped by an early error return in open()
// after the SDL window was made. When destroy_native() has already run, this second call returns
// at once.
WindowState::~WindowState() { destroy_native(); }

// Each early error return drops the only reference to the state, and its destructor then destroys
// whatever was created so far. Failures that leave a usable window, such as hit testing or warming
// programs, are logged and opening goes on.
xstd::Result<std::unique_ptr<LinuxWindow>> LinuxWindow::open(std::shared_ptr<PlatformShared> platform,
                                                            rizu::WindowHandle handle,
                                                            const rizu::WindowOptions& options)
{
    auto displays = enumerate_displays(platform->scale_factor);
    auto display = target_display(displays, options.display_id);
    if (!display)
        return xstd::err("no display to open a window on");

    auto state = std::make_shared<WindowState>();
    state->platform = platform;
    state->handle = handle;
    state->display = display;
    state->scale_factor = display->scale_factor();
    // No titlebar options at all counts the same as a transparent titlebar: both lead to a
    // borderless window below.
    state->hide_title_bar = !options.titlebar || options.titlebar->appears_transparent;
    state->is_movable = options.is_movable;
    state->is_resizable = options.is_resizable;
    state->min_size = options.min_window_size;
    state->background = options.window_background;
    state->appearance = shell::system_appearance();

    // Bounds whose centre lies off the target display go to its default place.
    auto requested = options.window_bounds ? options.window_bounds->bounds : display->default_bounds();
    // On a display spanning x 0 to 1920, a 400 wide window at x 1600 has its centre at 1800 and
    // stays, though 80 pixels hang over the edge. At x 1800 the centre is 2000, so the default
    // bounds replace the request entirely, size included.
    const rizu::Point<rizu::Pixels> centre{requested.origin.x + requested.size.width * 0.5f,
                                           requested.origin.y + requested.size.height * 0.5f};
    if (!display->bounds().contains(centre))
        requested = display->default_bounds();
    const float scale = state->scale_factor;

    // SDL reads the GL attributes when it creates the window, so they must be set before
    // SDL_CreateWindow.
    SdlWindowSurface::prepare_gl_attributes();

    // Hidden at first, so that the renderer, the icon and the first frame can be prepared before
    // anything appears.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (options.is_resizable)
        flags |= SDL_WINDOW_RESIZABLE;
    if (state->hide_title_bar)
        flags |= SDL_WINDOW_BORDERLESS;
    if (options.window_kind == rizu::WindowKind::PopUp)
        flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_SKIP_TASKBAR | SDL_WINDOW_BORDERLESS;
    if (options.window_kind == rizu::WindowKind::Floating)
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    // A dialog is modal for the window that had the keyboard when it opened.
    SDL_Window* owner = options.window_kind == rizu::WindowKind::Dialog ? SDL_GetKeyboardFocus() : nullptr;
    const std::string title = options.titlebar && options.titlebar->title ? *options.titlebar->title : "";
    // Logical units become device pixels here: a width of 800 at scale 1.5 is 1200. The origin may
    // be negative, but sizes are held to at least 1, so a width that rounds to 0 still makes a
    // window.
    state->sdl = SDL_CreateWindow(title.c_str(), saturate(requested.origin.x.value * scale),
                                  saturate(requested.origin.y.value * scale),
                                  std::max(1, saturate(requested.size.width.value * scale)),
                                  std::max(1, saturate(requested.size.height.value * scale)), flags);
    if (!state->sdl)
        return xstd::errf("SDL_CreateWindow: {}", SDL_GetError());
    state->sdl_id = SDL_GetWindowID(state->sdl);
    if (owner && SDL_SetWindowModalFor(state->sdl, owner) != 0)
        XLOG_ERROR(linux_window_log, "making the dialog modal: {}", SDL_GetError());
    // All three start out equal, so window_bounds() and leaving fullscreen have a real place to
    // use even before the window has been moved or resized.
    state->logical_bounds = requested;
    state->normal_bounds = requested;
    state->restore_bounds = requested;

    auto surface = SdlWindowSurface::create(state->sdl);
    if (!surface)
        return std::unexpected(std::move(surface.error()).context("Creating OpenGL renderer"));
    // The renderer takes over the surface, and with it the GL context, so resetting the renderer
    // later releases both.
    auto renderer = GlRenderer::create(std::move(*surface));
    if (!renderer)
        return std::unexpected(std::move(renderer.error()).context("Creating OpenGL renderer"));
    // The callbacks installed below capture the raw SDL window and not the state. The state owns
    // the renderer, so an owning capture would form a cycle and neither would be freed. The raw
    // pointer holds because destroy_native() resets the renderer before it destroys the window.
    state->renderer = std::move(*renderer);
    state->renderer->set_background_appearance(state->background);
    // A close asked for while the first programs compile or a long frame
    // draws gives them up; the main loop then handles it.
    state->renderer->set_interrupt([sdl = state->sdl] { return x11_close_is_queued(sdl); });
    if (!platform->program_cache_dir.empty())
        state->renderer->set_program_cache_dir(platform->program_cache_dir);
    // A streaming frame waits unshown while a key is queued: the key's frame
    // shows both, the key first.
    state->renderer->set_input_waiting([sdl = state->sdl] { return x11_key_is_queued(sdl); });
    // Before the window shows: its first frame then waits less for the
    // compiler. A window already asked to close needs none.
    if (!x11_close_is_queued(state->sdl)) {
        if (auto warmed = state->renderer->warm_first_frame_programs(); !warmed)
            XLOG_ERROR(linux_window_log, "warming GL programs: {}", warmed.error().to_string());
    }

    if (options.min_window_size) {
        SDL_SetWindowMinimumSize(state->sdl, std::max(1, saturate(options.min_window_size->width.value * scale)),
                                 std::max(1, saturate(options.min_window_size->height.value * scale)));
    }
    if (platform->icon_width > 0) {
        const int width = platform->icon_width;
        // The height follows from the byte count at 4 bytes a pixel: 16384 bytes at width 64 make
        // rows of 256 bytes, so 64 rows. The check for a positive width also keeps this division
        // from dividing by zero.
        const int height = static_cast<int>(platform->icon_bgra.size() / (static_cast<std::size_t>(width) * 4));
        // SDL copies the pixels; the surface only borrows them for the call.
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(platform->icon_bgra.data(), width, height, 32,
                                                               width * 4, SDL_PIXELFORMAT_BGRA32);
        if (icon) {
            SDL_SetWindowIcon(state->sdl, icon);
            SDL_FreeSurface(icon);
        }
    }
    if (SDL_SetWindowHitTest(state->sdl, hit_test_thunk, state.get()) != 0)
        XLOG_ERROR(linux_window_log, "hit testing unavailable: {}", SDL_GetError());

    // Done through the first window for which it succeeds. While it returns false, each newly
    // opened window tries again.
    if (!platform->watching_resources)
        platform->watching_resources = x11_watch_root_properties(state->sdl);
    // Registered only after the last step that can return an error, so the map gains no entry for
    // a window that failed to open.
    platform->windows[state->sdl_id] = state;
    state->resize_to_drawable(true);

    // Recorded even when the window is not to be visible yet, so that a later activate() shows it
    // in the requested mode. Without window bounds it counts as windowed.
    const auto kind = options.window_bounds ? options.window_bounds->kind : rizu::WindowBounds::Kind::Windowed;
    state->initial_show = kind == rizu::WindowBounds::Kind::Maximized    ? InitialShow::Maximize
                          : kind == rizu::WindowBounds::Kind::Fullscreen ? InitialShow::Fullscreen
                                                                        : InitialShow::Placement;
    if (options.is_visible) {
        // Shown with its first frame: mapped before, it would show black
        // while the frame is built and drawn, for seconds on a busy machine.
        // The first frame is asked for at the loop's first turn.
        state->show_with_first_frame = true;
        state->raise_when_shown = options.is_focused;
        // The task holds only a weak pointer, so a waiting first frame does not keep a dropped
        // window alive. It checks the flag again because the window may have been shown in the
        // meantime.
        platform->spawn([weak = std::weak_ptr(state)] {
            if (auto state = weak.lock(); state && state->show_with_first_frame)
                state->request_frame(false);
        });
    }
    return std::unique_ptr<LinuxWindow>(new LinuxWindow(std::move(state)));
}

LinuxWindow::LinuxWindow(std::shared_ptr<WindowState> state) : m_state(std::move(state)) {}

// The close callback is taken out first, so the destroy_native() in the task finds none to call.
// The task becomes an owner of the state; m_state is empty afterwards, and m_state->platform is
// evaluated before the capture empties it.
LinuxWindow::~LinuxWindow()
{
    // The owner is dropping its window: nothing is left to tell that it closed.
    (void)m_state->close_cb.take();
    // Destroyed from a task, never inside the framework's update that dropped us.
    m_state->platform->spawn([state = std::move(m_state)] { state->destroy_native(); });
}

// May be called repeatedly; only the first call with a live SDL window does anything. The order
// matters: the callback runs while the window still exists, then the window leaves the platform's
// map, then the renderer goes, and the SDL window goes last because the GL context is tied to it.
void WindowState::destroy_native()
{
    if (destroyed || !sdl)
        return;
    // Set before the callback runs, so that a callback leading back here returns at the check
    // above.
    destroyed = true;
    // Called once, as the window goes.
    if (auto close = close_cb.take())
        close();
    platform->windows.erase(sdl_id);
    if (renderer) {
        // GL objects go while their context is current; the surface then deletes it.
        (void)renderer->make_current();
        renderer.reset();
    }
    SDL_DestroyWindow(sdl);
    sdl = nullptr;
}

rizu::Bounds<rizu::Pixels> LinuxWindow::bounds() const { return m_state->logical_bounds; }

// Pairs the mode with the bounds to go back to. A fullscreen window reports restore_bounds and a
// maximized one normal_bounds, so the size of the screen is not mistaken for the user's chosen
// size.
rizu::WindowBounds LinuxWindow::window_bounds() const
{
    if (m_state->fullscreen)
        return rizu::WindowBounds::fullscreen(m_state->restore_bounds);
    if (is_maximized())
        return rizu::WindowBounds::maximized(m_state->normal_bounds);
    return rizu::WindowBounds::windowed(m_state->logical_bounds);
}

rizu::Size<rizu::Pixels> LinuxWindow::content_size() const { return m_state->logical_bounds.size; }
float LinuxWindow::scale_factor() const { return m_state->scale_factor; }
rizu::WindowAppearance LinuxWindow::appearance() const { return m_state->appearance; }
// Hands out a copy, so the caller does not share the state's own display object.
std::shared_ptr<rizu::PlatformDisplay> LinuxWindow::display() const
{
    return std::make_shared<LinuxDisplay>(*m_state->display);
}

// Fullscreen takes precedence: a window that was maximized before going fullscreen reports only
// fullscreen.
bool LinuxWindow::is_maximized() const
{
    return !m_state->fullscreen && m_state->sdl && (SDL_GetWindowFlags(m_state->sdl) & SDL_WINDOW_MAXIMIZED);
}
bool LinuxWindow::is_fullscreen() const { return m_state->fullscreen; }
// Asks SDL at the moment of the call, unlike is_hovered(), which returns a stored flag.
bool LinuxWindow::is_active() const { return m_state->sdl && SDL_GetKeyboardFocus() == m_state->sdl; }
bool LinuxWindow::is_hovered() const { return m_state->hovered; }
bool LinuxWindow::is_visible() const
{
    return m_state->sdl && (SDL_GetWindowFlags(m_state->sdl) & SDL_WINDOW_SHOWN);
}
std::uint32_t LinuxWindow::sdl_window_id() const { return m_state->sdl_id; }

// Subtracts the window's position from the global pointer position, so it also works while the
// pointer is outside, where values may be negative. A pointer at 500,300 over a window at 200,100
// gives 300,200 before conversion to logical pixels.
rizu::Point<rizu::Pixels> LinuxWindow::mouse_position() const
{
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    int wx = 0, wy = 0;
    if (m_state->sdl)
        SDL_GetWindowPosition(m_state->sdl, &wx, &wy);
    return m_state->logical(static_cast<float>(x - wx), static_cast<float>(y - wy));
}

Modifiers LinuxWindow::modifiers() const { return input::modifiers_from_sdl(SDL_GetModState()); }
bool LinuxWindow::capslock() const { return input::capslock_from_sdl(SDL_GetModState()); }
rizu::WindowBackgroundAppearance LinuxWindow::background_appearance() const { return m_state->background; }

// The task checks sdl when it runs, since the window may be destroyed between the request and its
// turn. It also reads the scale factor then, so a change of scale in between is respected.
void LinuxWindow::resize(rizu::Size<rizu::Pixels> size)
{
    m_state->platform->spawn([state = m_state, size] {
        if (!state->sdl)
            return;
        SDL_SetWindowSize(state->sdl, std::max(1, saturate(size.width.value * state->scale_factor)),
                          std::max(1, saturate(size.height.value * state->scale_factor)));
    });
}

// Shows the window for the first time and then applies the mode it was opened with. The caller
// must have checked sdl.
void WindowState::show_initially()
{
    // Taking the pending mode makes every later call do nothing, so activate() can call this
    // without knowing whether the window was shown before.
    const auto pending = std::exchange(initial_show, InitialShow::Nothing);
    show_with_first_frame = false;
    if (pending == InitialShow::Nothing)
        return;
    // Returns once the window is mapped.
    SDL_ShowWindow(sdl);
    if (pending == InitialShow::Maximize)
        SDL_MaximizeWindow(sdl);
    else if (pending == InitialShow::Fullscreen)
        apply_fullscreen_toggle();
}

// A window still waiting for its first frame is only marked, and render() raises it once it has
// something to show. Otherwise it is shown if it never was, restored if minimized, and raised.
void LinuxWindow::activate()
{
    m_state->platform->spawn([state = m_state] {
        if (!state->sdl)
            return;
        // Brought up with its first frame.
        if (state->show_with_first_frame) {
            state->raise_when_shown = true;
            return;
        }
        state->show_initially();
        if (SDL_GetWindowFlags(state->sdl) & SDL_WINDOW_MINIMIZED)
            SDL_RestoreWindow(state->sdl);
        SDL_ShowWindow(state->sdl);
        SDL_RaiseWindow(state->sdl);
    });
}

void LinuxWindow::minimize()
{
    if (m_state->sdl)
        SDL_MinimizeWindow(m_state->sdl);
}

// Before the first show there is nothing to maximize, so the pending mode is replaced and
// show_initially() applies it after mapping. A window hidden with no pending mode is left alone.
void LinuxWindow::zoom()
{
    if (is_visible())
        SDL_MaximizeWindow(m_state->sdl);
    else if (m_state->initial_show != InitialShow::Nothing)
        m_state->initial_show = InitialShow::Maximize;
}

// Like zoom(), it only changes the pending mode before the first show. For a visible window the
// switch is made from a task.
void LinuxWindow::toggle_fullscreen()
{
    if (is_visible())
        m_state->platform->spawn([state = m_state] { state->apply_fullscreen_toggle(); });
    else if (m_state->initial_show != InitialShow::Nothing)
        m_state->initial_show = InitialShow::Fullscreen;
}

// The fullscreen flag changes only after SDL reports success, so a failed switch leaves the flag
// describing the mode the window is still in.
void WindowState::apply_fullscreen_toggle()
{
    if (!sdl)
        return;
    if (!fullscreen) {
        // From a maximized window the bounds to come back to are the ones it had before
        // maximizing, not those it has now.
        restore_bounds = (SDL_GetWindowFlags(sdl) & SDL_WINDOW_MAXIMIZED) ? normal_bounds : logical_bounds;
        // The desktop variant covers the screen at its current resolution and does not change the
        // video mode.
        if (SDL_SetWindowFullscreen(sdl, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            XLOG_ERROR(linux_window_log, "entering fullscreen: {}", SDL_GetError());
            return;
        }
        fullscreen = true;
    } else {
        if (SDL_SetWindowFullscreen(sdl, 0) != 0) {
            XLOG_ERROR(linux_window_log, "leaving fullscreen: {}", SDL_GetError());
            return;
        }
        fullscreen = false;
        // Back exactly where it was before.
        SDL_SetWindowPosition(sdl, saturate(restore_bounds.origin.x.value * scale_factor),
                              saturate(restore_bounds.origin.y.value * scale_factor));
        // Bounds remembered as 800 by 600 go back as 1000 by 750 at scale 1.25. The scale is the
        // current one, not the one in force when fullscreen began.
        SDL_SetWindowSize(sdl, std::max(1, saturate(restore_bounds.size.width.value * scale_factor)),
                          std::max(1, saturate(restore_bounds.size.height.value * scale_factor)));
    }
}

// Does nothing in fullscreen, where changing the maximized state would interfere with the bounds
// kept for leaving it.
void WindowState::toggle_maximize()
{
    if (!sdl || fullscreen)
        return;
    if (SDL_GetWindowFlags(sdl) & SDL_WINDOW_MAXIMIZED)
        SDL_RestoreWindow(sdl);
    else
        SDL_MaximizeWindow(sdl);
}

void LinuxWindow::set_title(std::string_view title)
{
    // A string_view need not end in a null character, which SDL requires, so the title is copied
    // into a string first.
    if (m_state->sdl)
        SDL_SetWindowTitle(m_state->sdl, std::string(title).c_str());
}

void LinuxWindow::set_background_appearance(rizu::WindowBackgroundAppearance appearance)
{
    // X11 without an ARGB visual cannot show through: the value is kept and
    // the renderer clears as it is told.
    m_state->background = appearance;
    if (m_state->renderer)
        m_state->renderer->set_background_appearance(appearance);
}

void LinuxWindow::set_input_handler(std::unique_ptr<PlatformInputHandler> handler)
{
    m_state->input_handler = std::move(handler);
}
// Moves the handler out and leaves the state without one until set_input_handler() is called
// again. Code that uses the handler must therefore test for null, as render() does.
std::unique_ptr<PlatformInputHandler> LinuxWindow::take_input_handler() { return std::move(m_state->input_handler); }

void LinuxWindow::update_ime_position(rizu::Bounds<rizu::Pixels> caret) { m_state->place_ime(caret); }

std::optional<rizu::Bounds<rizu::Pixels>> LinuxWindow::ime_position() const { return m_state->ime_position; }

// The new factor is stored before the display and the drawable are refreshed and a forced frame is
// asked for. An unchanged factor returns early and costs no redraw.
void WindowState::rescale(float fresh)
{
    if (!sdl || fresh == scale_factor)
        return;
    scale_factor = fresh;
    refresh_display();
    resize_to_drawable(true);
    request_frame(true);
}

// Keeps the caret in logical pixels for ime_position() and gives SDL device pixels: x 100 and
// width 2 at scale 1.5 become 150 and 3. SDL's text input rectangle takes no window, so it applies
// to the whole process.
void WindowState::place_ime(rizu::Bounds<rizu::Pixels> caret)
{
    ime_position = caret;
    const float s = scale_factor;
    SDL_Rect rect{saturate(caret.origin.x.value * s), saturate(caret.origin.y.value * s),
                  saturate(caret.size.width.value * s), saturate(caret.size.height.value * s)};
    SDL_SetTextInputRect(&rect);
}

// This and the on_ methods below only store the callback in the shared state; none of them calls
// it.
void LinuxWindow::on_request_frame(std::move_only_function<void(RequestFrameOptions)> cb)
{
    m_state->request_frame_cb.set(std::move(cb));
}
void LinuxWindow::on_input(std::move_only_function<DispatchEventResult(PlatformInput)> cb)
{
    m_state->input_cb.set(std::move(cb));
}
void LinuxWindow::on_active_status_change(std::move_only_function<void(bool)> cb)
{
    m_state->active_status_cb.set(std::move(cb));
}
void LinuxWindow::on_hover_status_change(std::move_only_function<void(bool)> cb)
{
    m_state->hover_status_cb.set(std::move(cb));
}
void LinuxWindow::on_resize(std::move_only_function<void(rizu::Size<rizu::Pixels>, float)> cb)
{
    m_state->resize_cb.set(std::move(cb));
}
void LinuxWindow::on_moved(std::move_only_function<void()> cb) { m_state->moved_cb.set(std::move(cb)); }
void LinuxWindow::on_should_close(std::move_only_function<bool()> cb) { m_state->should_close_cb.set(std::move(cb)); }
void LinuxWindow::on_hit_test_window_control(std::move_only_function<std::optional<WindowControlArea>()> cb)
{
    m_state->hit_test_cb.set(std::move(cb));
}
void LinuxWindow::on_close(std::move_only_function<void()> cb) { m_state->close_cb.set(std::move(cb)); }
void LinuxWindow::on_appearance_changed(std::move_only_function<void()> cb)
{
    m_state->appearance_changed_cb.set(std::move(cb));
}

void LinuxWindow::request_frame(bool force) { m_state->request_frame(force); }

// This path has no way to return an error, so a failed frame is logged. render() returns it to
// callers that need to know.
void LinuxWindow::draw(const rizu::Scene& scene)
{
    if (auto drawn = render(scene); !drawn)
        XLOG_ERROR(linux_window_log, "drawing the frame: {}", drawn.error().to_string());
}

void LinuxWindow::set_cursor_style(rizu::CursorStyle style)
{
    if (m_state->platform->set_cursor_style)
        m_state->platform->set_cursor_style(style);
}

namespace {

// A tile is uploaded into whatever GL context is current. Another window's
// frame may have left its own context current, and a texture name of this
// window's atlas names a different texture there: the tile would land in the
// other window's atlas and be missing from this one.
xstd::Result<void> make_atlas_current(const std::weak_ptr<WindowState>& weak)
{
    // The atlas closures can outlive the window. Either the state is gone, or destroy_native() has
    // run while something still holds the state; both end in an error and no upload is tried.
    auto state = weak.lock();
    if (!state || !state->renderer)
        return xstd::err("window is released");
    return state->renderer->make_current();
}

} // namespace

// The returned closure shares ownership of the atlas but holds the window weakly, so keeping it
// does not keep the window open. After the renderer is released there is no atlas to offer.
std::optional<rizu::GlyphAtlas> LinuxWindow::glyph_atlas()
{
    auto atlas = gl_atlas();
    if (!atlas)
        return std::nullopt;
    return rizu::GlyphAtlas([atlas, weak = std::weak_ptr(m_state)](
                                const rizu::RenderGlyphParams& params,
                                const std::function<xstd::Result<rizu::RasterizedGlyph>()>& rasterize)
                                -> xstd::Result<std::optional<rizu::AtlasTile>> {
        XSTD_CHECK(make_atlas_current(weak));
        // Rasterizing is handed over as a callback. Its error passes through to the caller, while
        // an empty optional means success without a tile.
        return atlas->get_or_insert_with(params, [&]() -> xstd::Result<std::optional<AtlasPixels>> {
            auto glyph = XSTD_TRY(rasterize());
            // A glyph without ink takes no tile.
            if (glyph.bytes.empty())
                return std::nullopt;
            return AtlasPixels{glyph.size, std::move(glyph.bytes)};
        });
    });
}

// Works like glyph_atlas(), but first turns the framework's key into the atlas's own key type.
std::optional<rizu::SpriteAtlas> LinuxWindow::sprite_atlas()
{
    auto atlas = gl_atlas();
    if (!atlas)
        return std::nullopt;
    return rizu::SpriteAtlas([atlas, weak = std::weak_ptr(m_state)](const rizu::SpriteAtlasKey& key,
                                                                    const rizu::SpriteBuild& build)
                                 -> xstd::Result<std::optional<rizu::AtlasTile>> {
        XSTD_CHECK(make_atlas_current(weak));
        // An SVG is keyed by the hash of its path and its size, so the same path at two sizes has
        // two keys. An image is keyed by its id and frame, so frame 3 has a key of its own. Any
        // other alternative added to the variant takes the second branch and must have those two
        // fields to compile.
        AtlasKey gl_key = std::visit(
            [](const auto& k) -> AtlasKey {
                if constexpr (std::is_same_v<std::decay_t<decltype(k)>, rizu::SvgAtlasKey>)
                    return RenderSvgParams{xstd::fx_hash_str(k.path.view()), k.size};
                else
                    return RenderImageParams{k.image_id, static_cast<std::uint32_t>(k.frame_index)};
            },
            key);
        return atlas->get_or_insert_with(gl_key, [&]() -> xstd::Result<std::optional<AtlasPixels>> {
            // The builder may succeed without producing pixels; that is passed on as no tile, not
            // as an error.
            auto pixels = XSTD_TRY(build());
            if (!pixels)
                return std::nullopt;
            return AtlasPixels{pixels->size, std::move(pixels->bytes)};
        });
    });
}

void LinuxWindow::frame_left_nothing_pending() { m_state->nothing_pending = true; }

// The running loop's pacer ticks after every task turn and event; a loop
// pumped by hand (tests) asks for frames only after input.
bool LinuxWindow::builds_at_frame_requests() const { return m_state->platform && m_state->platform->pacer; }

// Needs a live renderer. It marks the typed-in field, draws, shows the window if this is its first
// frame, then tidies the atlas and checks for a lost context. The result is that of the last draw
// made.
xstd::Result<void> LinuxWindow::render(const rizu::Scene& scene)
{
    if (!m_state->renderer)
        return xstd::err("window is released");
    // Another window's frame may have left its own context current, and drawing would then go
    // there.
    if (auto current = m_state->renderer->make_current(); !current)
        return current;
    // The flag is cleared even when there is no input handler, so typing affects at most the next
    // frame.
    if (std::exchange(m_state->typed, false) && m_state->input_handler) {
        if (const auto field = m_state->input_handler->element_bounds()) {
            // Device pixels, cut to the frame.
            const float s = m_state->scale_factor;
            // The unsigned size is capped before the cast, so that it cannot turn into a negative
            // int.
            const auto w = static_cast<int>(std::min<std::uint32_t>(m_state->renderer->width(), 1 << 30));
            const auto h = static_cast<int>(std::min<std::uint32_t>(m_state->renderer->height(), 1 << 30));
            // Edges round outwards so that partly covered pixels are included. At scale 1.5 a
            // field from x 10.3 to 30.3 spans 15.45 to 45.45, which becomes 15 to 46, a width of
            // 31.
            const int x0 = std::max(0, saturate(std::floor(field->origin.x.value * s)));
            const int y0 = std::max(0, saturate(std::floor(field->origin.y.value * s)));
            const int x1 = std::min(w, saturate(std::ceil(field->right().value * s)));
            const int y1 = std::min(h, saturate(std::ceil(field->bottom().value * s)));
            // A field lying wholly outside the frame leaves an empty or inverted rectangle and is
            // skipped.
            if (x1 > x0 && y1 > y0)
                m_state->renderer->show_first_next({x0, y0, x1 - x0, y1 - y0});
        }
    }
    // A failure here does not return early: the first show, the atlas cleanup and the lost-context
    // check below must still get their turn.
    auto drawn = m_state->renderer->draw(scene);
    // The first whole frame is ready: the window shows it from the moment it
    // is mapped (as its background, until the frame is presented to the
    // mapped window). A frame given up for a close leaves the window
    // unshown; one that failed shows what there is.
    if (m_state->show_with_first_frame && (!drawn || !m_state->renderer->owes_pixels()) &&
        !x11_close_is_queued(m_state->sdl)) {
        // The pixels are read only if the draw succeeded, and before the window is mapped, so the
        // picture is in place when it appears.
        m_state->pictured_background =
            drawn && x11_set_background_picture(m_state->sdl, m_state->renderer->read_pixels(),
                                                static_cast<int>(m_state->renderer->width()),
                                                static_cast<int>(m_state->renderer->height()));
        // This also clears show_with_first_frame, so the whole branch runs once in a window's
        // life.
        m_state->show_initially();
        if (std::exchange(m_state->raise_when_shown, false))
            SDL_RaiseWindow(m_state->sdl);
        // The first draw went to an unmapped window, so the same scene is drawn again and
        // presented whole. That second result replaces the first.
        if (drawn) {
            m_state->renderer->present_whole_next();
            drawn = m_state->renderer->draw(scene);
        }
    }
    // A picture this frame no longer shows gives its texture back.
    if (auto atlas = m_state->renderer->sprite_atlas())
        atlas->forget_images_not_drawn(scene.polychrome_sprites());
    // A reset may leave every call quietly doing nothing: ask after each frame.
    if (m_state->renderer->context_lost())
        m_state->platform->invalidate_devices();
    return drawn;
}

// Glyphs and sprites both go through this one atlas. It is null once the renderer is released.
std::shared_ptr<GlAtlas> LinuxWindow::gl_atlas() const
{
    return m_state->renderer ? m_state->renderer->sprite_atlas() : nullptr;
}

// An empty result means either a released renderer or a context that could not be made current.
// The context must be current because pixels are read from whichever one is.
std::vector<std::uint8_t> LinuxWindow::read_pixels() const
{
    if (!m_state->renderer)
        return {};
    if (!m_state->renderer->make_current())
        return {};
    return m_state->renderer->read_pixels();
}

// The renderer's size in device pixels, where content_size() gives logical ones; zero-initialized
// after release.
rizu::Size<rizu::DevicePixels> LinuxWindow::drawable_size() const
{
    if (!m_state->renderer)
        return {};
    return {rizu::device_px(static_cast<std::int32_t>(m_state->renderer->width())),
            rizu::device_px(static_cast<std::int32_t>(m_state->renderer->height()))};
}

// Zero can mean that nothing is left to warm or that the renderer is gone.
std::size_t LinuxWindow::programs_to_warm() const
{
    return m_state->renderer ? m_state->renderer->programs_to_warm() : 0;
}

} // namespace rizu_linux
