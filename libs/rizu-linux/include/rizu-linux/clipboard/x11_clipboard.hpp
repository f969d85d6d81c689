#pragma once

// The system clipboard on X11, through a connection and a hidden window of
// our own: owning the CLIPBOARD selection lets one copy offer its text with
// the private hash and metadata targets, or an image with a PNG copy, which
// SDL's text-only clipboard cannot. A thread of its own answers other
// programs' requests while we own the selection. Any thread may call.

#include <memory>
#include <optional>

#include <rizu/clipboard.hpp>
#include <xstd/error.hpp>

namespace rizu_linux {

class X11Clipboard {
public:
    // Makes Xlib safe for the clipboard's thread and installs the error
    // handler that keeps a vanished requestor from ending the process. Must
    // come before any other Xlib use (SDL's included): a handler installed
    // while SDL has swapped in one of its own would be lost when SDL restores.
    static void prepare_process();
    // Connects to the X server of $DISPLAY.
    static xstd::Result<std::unique_ptr<X11Clipboard>> open();
    ~X11Clipboard();
    X11Clipboard(const X11Clipboard&) = delete;
    X11Clipboard& operator=(const X11Clipboard&) = delete;

    // One entry: an image before a file list before text; none when the
    // clipboard is empty or holds nothing readable.
    std::optional<rizu::ClipboardItem> read();
    // Offers the item's first entry; a file list empties the clipboard.
    void write(rizu::ClipboardItem item);

private:
    struct Impl;
    explicit X11Clipboard(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace rizu_linux
