/*
 * Carries out the desktop requests of LinuxPlatform by handing them to the shell helpers, to SDL
 * or to an X11 clipboard connection. What must outlive a single call sits in one PlatformServices
 * object, which services() makes on first need around the shared dispatcher. File dialogs and the
 * reveal call can block, so they are wrapped in small coroutines and spawned on its background
 * executor, while cursor and clipboard calls run directly on the calling thread. The clipboard
 * prefers the X11 connection and falls back to plain text through SDL.
 */
#include "platform/platform_services.hpp"

#include <unistd.h>

#include <rizu/platform_scheduler.hpp>
#include <xlog/log.hpp>

#include "platform/platform_shared.hpp"
#include "rizu-linux/credentials.hpp"
#include "rizu-linux/platform/linux_platform.hpp"
#include "rizu-linux/shell/shell.hpp"

// Xlib's None macro, from sources compiled in the same unit, would hide
// the cursor style of that name.
#pragma push_macro("None")
#undef None

namespace rizu_linux {

namespace {

constexpr auto platform_services_log = "rizu_linux::platform";

// The options are taken by value so that they live in the coroutine frame: the body runs on a
// background thread, where a reference into the caller's stack could already be dead.
rizu::Task<rizu::PathsPromptResult> paths_dialog(rizu::PathPromptOptions options)
{
    co_return shell::prompt_for_paths(options);
}

// Owns its copy of the path for the same reason; reveal_path() detaches the task and returns to a
// caller that may drop the original at once.
rizu::Task<void> reveal(std::filesystem::path path)
{
    shell::reveal_path(path);
    co_return;
}

rizu::Task<rizu::PathPromptResult> new_path_dialog(std::filesystem::path directory, std::optional<std::string> name)
{
    co_return shell::prompt_for_new_path(directory, name);
}

} // namespace

// Slots of cursors that were never requested are still null. The table has to go before SDL shuts
// down, because the cursors are SDL's objects.
CursorTable::~CursorTable()
{
    for (auto* cursor : m_cursors) {
        if (cursor)
            SDL_FreeCursor(cursor);
    }
}

// Several styles share one SDL cursor, and set() compares the mapped result, not the style.
// Without a default label, a compiler that checks enum switches can point out a style added later.
std::optional<SDL_SystemCursor> CursorTable::system_cursor(rizu::CursorStyle style)
{
    using S = rizu::CursorStyle;
    switch (style) {
    // SDL's system set has no grab, copy or menu shape, so these styles show the arrow.
    case S::Arrow:
    case S::ClosedHand:
    case S::OpenHand:
    case S::DragCopy:
    case S::ContextualMenu: return SDL_SYSTEM_CURSOR_ARROW;
    case S::IBeam:
    case S::IBeamCursorForVerticalLayout: return SDL_SYSTEM_CURSOR_IBEAM;
    case S::Crosshair: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case S::PointingHand:
    case S::DragLink: return SDL_SYSTEM_CURSOR_HAND;
    case S::ResizeLeft:
    case S::ResizeRight:
    case S::ResizeLeftRight:
    case S::ResizeColumn: return SDL_SYSTEM_CURSOR_SIZEWE;
    case S::ResizeUp:
    case S::ResizeDown:
    case S::ResizeUpDown:
    case S::ResizeRow: return SDL_SYSTEM_CURSOR_SIZENS;
    case S::ResizeUpLeftDownRight: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case S::ResizeUpRightDownLeft: return SDL_SYSTEM_CURSOR_SIZENESW;
    case S::OperationNotAllowed: return SDL_SYSTEM_CURSOR_NO;
    case S::None: return std::nullopt;
    }
    // Reached only by a value that matches no enumerator.
    return SDL_SYSTEM_CURSOR_ARROW;
}

// Makes each SDL cursor on its first use and keeps it in its slot. m_current is updated on each
// path that changes what is shown, since the early return relies on it.
bool CursorTable::set(rizu::CursorStyle style)
{
    // Two empty values compare equal too, so hiding twice is a no-op. Going from Arrow to OpenHand
    // also returns false: both map to SDL_SYSTEM_CURSOR_ARROW.
    const auto wanted = system_cursor(style);
    if (wanted == m_current)
        return false;
    if (!wanted) {
        SDL_ShowCursor(SDL_DISABLE);
        m_current = std::nullopt;
        return true;
    }
    // A reference to the slot, so that the cursor created below is stored for later calls. After a
    // failure the slot stays null and m_current is empty, so the next request for this style tries
    // again.
    SDL_Cursor*& cursor = m_cursors[*wanted];
    if (!cursor)
        cursor = SDL_CreateSystemCursor(*wanted);
    if (!cursor) {
        // Treated as no cursor.
        XLOG_ERROR(platform_services_log, "loading cursor {}: {}", static_cast<int>(*wanted), SDL_GetError());
        SDL_ShowCursor(SDL_DISABLE);
        m_current = std::nullopt;
        return true;
    }
    SDL_SetCursor(cursor);
    // Choosing a cursor does not unhide it, so this is needed after an earlier call disabled it.
    SDL_ShowCursor(SDL_ENABLE);
    m_current = wanted;
    return true;
}

// Members are initialised in the order of their declaration: the executor needs the scheduler, and
// the credentials need the executor. Keep that order in the struct.
PlatformServices::PlatformServices(std::shared_ptr<rizu::PlatformDispatcher> dispatcher)
    : scheduler(std::make_shared<rizu::PlatformScheduler>(std::move(dispatcher))),
      background(scheduler),
      credentials(std::make_shared<SecretServiceCredentials>(background))
{
}

X11Clipboard* PlatformServices::x11_clipboard()
{
    // The flag is set before opening, so a failed attempt is remembered: later calls return null
    // without connecting or warning again.
    if (!clipboard_tried) {
        clipboard_tried = true;
        auto opened = X11Clipboard::open();
        if (opened)
            clipboard = std::move(*opened);
        else
            XLOG_WARN("rizu_linux::clipboard", "only text is copied and pasted: {}", opened.error().to_string());
    }
    return clipboard.get();
}

// The reference stays good for as long as m_services is kept; later calls return the same object.
PlatformServices& LinuxPlatform::services()
{
    if (!m_services)
        m_services = std::make_unique<PlatformServices>(m_shared->dispatcher);
    return *m_services;
}

std::optional<rizu::ClipboardItem> LinuxPlatform::read_from_clipboard()
{
    if (auto* clipboard = services().x11_clipboard())
        return clipboard->read();
    if (!SDL_HasClipboardText())
        return std::nullopt;
    char* text = SDL_GetClipboardText();
    if (!text)
        return std::nullopt;
    // SDL hands over ownership of the buffer, which must go back through SDL_free, and only after
    // the item has been built from it.
    auto item = rizu::ClipboardItem::new_string(text);
    SDL_free(text);
    return item;
}

void LinuxPlatform::write_to_clipboard(rizu::ClipboardItem item)
{
    if (auto* clipboard = services().x11_clipboard()) {
        clipboard->write(std::move(item));
        return;
    }
    // SDL carries text only, and just the first entry is looked at: with an entry of another kind
    // in front, a string behind it is not passed on.
    const auto* entry = item.entries.empty() ? nullptr : std::get_if<rizu::ClipboardString>(&item.entries.front());
    if (SDL_SetClipboardText(entry ? entry->text.c_str() : "") != 0)
        XLOG_ERROR("rizu_linux::clipboard", "Failed to open clipboard: {}", SDL_GetError());
}

std::shared_ptr<rizu::PlatformCredentials> LinuxPlatform::credentials() { return services().credentials; }

void LinuxPlatform::set_cursor_style(rizu::CursorStyle style) { services().cursors.set(style); }

rizu::WindowAppearance LinuxPlatform::window_appearance() { return shell::system_appearance(); }

void LinuxPlatform::open_url(std::string_view url)
{
    // Starting a program does not wait for it; the reaping happens elsewhere.
    shell::open_url(url);
}
void LinuxPlatform::open_with_system(const std::filesystem::path& path) { shell::open_with_system(path); }
void LinuxPlatform::reveal_path(const std::filesystem::path& path)
{
    // The file manager call waits on D-Bus: off the main thread.
    services().background.spawn(reveal(path)).detach();
}

// The options are moved into the coroutine before this returns; the dialog's result arrives
// through the returned task.
rizu::Task<rizu::PathsPromptResult> LinuxPlatform::prompt_for_paths(rizu::PathPromptOptions options)
{
    return services().background.spawn(paths_dialog(std::move(options)));
}

rizu::Task<rizu::PathPromptResult> LinuxPlatform::prompt_for_new_path(std::filesystem::path directory,
                                                                     std::optional<std::string> suggested_name)
{
    return services().background.spawn(new_path_dialog(std::move(directory), std::move(suggested_name)));
}

xstd::Result<std::filesystem::path> LinuxPlatform::app_path() { return shell::app_path(); }

xstd::Result<void> LinuxPlatform::restart(std::optional<std::filesystem::path> executable)
{
    // Without a given executable the running one is used; if its path cannot be found, that error
    // goes to the caller and nothing is started.
    if (!executable)
        executable = XSTD_TRY(app_path());
    if (auto started = shell::spawn_restart(*executable, getpid()); !started) {
        XLOG_ERROR(platform_services_log, "failed to spawn restart script: {}", started.error().to_string());
        return {};
    }
    // Quitting comes only after the script has started, so a failed start leaves the application
    // running.
    quit();
    return {};
}

void LinuxPlatform::set_dock_menu(std::vector<rizu::OwnedMenuItem> items)
{
    (void)items;
    // exchange returns the old flag while setting it, so the first call logs and later ones stay
    // silent.
    if (!std::exchange(services().jump_list_logged, true))
        XLOG_INFO(platform_services_log, "the desktop has no jump list: recent folders and dock tasks are not shown");
}

rizu::Task<std::vector<RecentEntry>> LinuxPlatform::update_jump_list(std::vector<rizu::OwnedMenuItem> items,
                                                                     std::vector<RecentEntry> entries)
{
    (void)entries;
    // Passing through here shares the one-time log line with set_dock_menu().
    set_dock_menu(std::move(items));
    // Nothing is shown, so the user removed nothing.
    return rizu::Task<std::vector<RecentEntry>>::ready({});
}

} // namespace rizu_linux

#pragma pop_macro("None")
