#pragma once

// What the platform keeps for its system services: the clipboard connection,
// the credential store, the executor that runs blocking dialogs, and the
// cursor last set. Made on first use, dropped before SDL shuts down. Main
// thread only.

#include <array>
#include <memory>
#include <optional>

#include <SDL.h>

#include <rizu/executor.hpp>
#include <rizu/platform_credentials.hpp>
#include <rizu/style.hpp>

#include "rizu-linux/clipboard/x11_clipboard.hpp"

namespace rizu_linux {

// The system cursors, each made once; a style maps to one of them or to none.
class CursorTable {
public:
    CursorTable() = default;
    ~CursorTable();
    CursorTable(const CursorTable&) = delete;
    CursorTable& operator=(const CursorTable&) = delete;

    static std::optional<SDL_SystemCursor> system_cursor(rizu::CursorStyle style);
    // Shows the style's cursor; false when it was already the current one.
    bool set(rizu::CursorStyle style);

private:
    std::array<SDL_Cursor*, SDL_NUM_SYSTEM_CURSORS> m_cursors{};
    // The arrow until set otherwise; none stands for the hidden cursor.
    std::optional<SDL_SystemCursor> m_current = SDL_SYSTEM_CURSOR_ARROW;
};

struct PlatformServices {
    explicit PlatformServices(std::shared_ptr<rizu::PlatformDispatcher> dispatcher);

    std::shared_ptr<rizu::PlatformScheduler> scheduler;
    rizu::BackgroundExecutor background;
    std::shared_ptr<rizu::PlatformCredentials> credentials;
    // None until first used, and when there is no X server (text then goes through SDL).
    std::unique_ptr<X11Clipboard> clipboard;
    bool clipboard_tried = false;
    CursorTable cursors;
    bool jump_list_logged = false;

    X11Clipboard* x11_clipboard();
};

} // namespace rizu_linux
