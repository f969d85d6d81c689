#include "kit-common/local_images.hpp"

#include <algorithm>
#include <deque>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <fmt/format.h>
#include <xdirs/xdirs.hpp>
#include <xfile/file_in_folder.hpp>
#include <xfile/image_source.hpp>
#include <xlog/log.hpp>

#include <rizu/window.hpp>

namespace kit_common {

namespace local_images_cpp {

constexpr const char* local_images_target = "kit_common::local_images";

// How many files are read and decoded at once: a reply naming many large
// pictures decodes them in turn rather than all at once.
constexpr int max_running_loads = 2;
// A picture just loaded, or just left by the frames, waits this long before
// the budget may drop it, so that the frame about to show it can.
constexpr rizu::Duration settle = std::chrono::seconds(1);

struct Shown;

// One file, or one address that names no file it may read.
struct Entry {
    // The canonical path; empty until resolved, and for an address refused.
    std::string file;
    std::vector<std::string> addresses;
    // None while resolving or loading.
    std::optional<rizu_image::ImageResult> output;
    std::uint64_t cost = 0;
    // Last asked for, or last shown.
    rizu::Instant seen;
    // Whether a frame has held the picture since it loaded. Until one has,
    // the budget leaves it alone: the window that asked may draw its next
    // frame late (a busy machine), and a picture bigger than the whole
    // budget would otherwise go before any frame showed it, and be asked
    // for and decoded again, never shown.
    bool handed_out = false;
    std::weak_ptr<Shown> shown;
    std::vector<std::pair<rizu::WeakWindow, rizu::EntityId>> waiting;
};

// What the frames that show a picture hold: the picture itself, and word to
// the cache when the last of them lets go.
struct Shown {
    std::shared_ptr<const rizu_image::RenderImage> image;
    std::weak_ptr<LocalImages::State> state;
    std::weak_ptr<Entry> entry;
    Shown(std::shared_ptr<const rizu_image::RenderImage> image, std::weak_ptr<LocalImages::State> state,
          std::weak_ptr<Entry> entry)
        : image(std::move(image)), state(std::move(state)), entry(std::move(entry))
    {
    }
    Shown(const Shown&) = delete;
    Shown& operator=(const Shown&) = delete;
    ~Shown();
};

std::uint64_t decoded_bytes(const rizu_image::RenderImage& image)
{
    std::uint64_t bytes = sizeof(image);
    for (const auto& frame : image.frames)
        bytes += frame.bgra.capacity() + sizeof(frame);
    return bytes;
}

rizu::Task<xstd::Result<std::filesystem::path>> resolve(std::string address, std::filesystem::path files_dir)
{
    std::optional<std::string> path = xfile::file_address_path(address);
    if (!path)
        co_return xstd::err("not a file address");
    co_return xfile::file_in_folder(*path, files_dir);
}

// The picture in `file`, checked to be inside the folder; errors name `address`.
rizu_image::ImageResult read_picture(std::string_view address, const std::filesystem::path& file,
                                     const std::filesystem::path& files_dir, std::uint64_t max_bytes)
{
    auto fail = [&](const xstd::Error& error) { return xstd::errf("{}: {}", address, error.message()); };
    auto checked = xfile::file_in_folder(file, files_dir);
    if (!checked)
        return fail(checked.error());
    auto image = xfile::read_image_file(*checked, max_bytes);
    if (!image)
        return fail(image.error());
    auto decoded = rizu_image::decode_image(**image);
    if (!decoded)
        return fail(decoded.error());
    return std::make_shared<const rizu_image::RenderImage>(std::move(*decoded));
}

rizu::Task<rizu_image::ImageResult> load(std::string address, std::string file, std::filesystem::path files_dir,
                                         std::uint64_t max_bytes)
{
    // Checked again: the file may have been replaced since it was resolved.
    co_return read_picture(address, file, files_dir, max_bytes);
}

} // namespace local_images_cpp

using local_images_cpp::Entry;
using local_images_cpp::Shown;

struct LocalImages::State : std::enable_shared_from_this<LocalImages::State> {
    std::filesystem::path files_dir;
    std::uint64_t max_bytes = 0;
    std::uint64_t budget = 0;

    absl::flat_hash_map<std::string, std::shared_ptr<Entry>> by_address;
    absl::flat_hash_map<std::string, std::shared_ptr<Entry>> by_file;
    // Every entry with an output, which alone may be dropped.
    std::vector<std::shared_ptr<Entry>> done;
    std::uint64_t held = 0;
    std::uint64_t decodes = 0;

    std::optional<rizu::ForegroundExecutor> foreground;
    std::optional<rizu::BackgroundExecutor> background;
    std::deque<std::weak_ptr<Entry>> queued;
    int running = 0;
    std::optional<rizu::Instant> trim_at;
    rizu::Task<void> trim_task;

    State(std::filesystem::path dir, std::uint64_t max, std::uint64_t budget_bytes)
        : files_dir(std::move(dir)), max_bytes(max), budget(budget_bytes)
    {
    }

    rizu::Instant now() const { return background->now(); }

    std::optional<rizu_image::ImageResult> hand_out(const std::shared_ptr<Entry>& entry)
    {
        if (!entry->output || !*entry->output)
            return entry->output;
        std::shared_ptr<Shown> shown = entry->shown.lock();
        if (!shown) {
            shown = std::make_shared<Shown>(**entry->output, weak_from_this(), entry);
            entry->shown = shown;
            entry->handed_out = true;
        }
        // The picture, owned by the token the frames keep.
        return std::shared_ptr<const rizu_image::RenderImage>(shown, shown->image.get());
    }

    static void wait(Entry& entry, rizu::Window& window, rizu::App& app)
    {
        const std::optional<rizu::EntityId> view = window.current_view();
        if (!view)
            return;
        for (const auto& [w, v] : entry.waiting)
            if (v == *view && w.handle().id == window.handle().id)
                return;
        entry.waiting.emplace_back(window.to_async(app), *view);
    }

    static void notify(Entry& entry)
    {
        for (auto& [window, view] : std::exchange(entry.waiting, {})) {
            rizu::EntityId id = view;
            // A vanished application or window ends here quietly.
            (void)window.update([id](rizu::Window& w, rizu::App&) {
                w.on_next_frame([id](rizu::Window&, rizu::App& app) { app.notify(id); });
            });
        }
    }

    void finish(const std::shared_ptr<Entry>& entry, rizu_image::ImageResult result)
    {
        // Not shown, as a broken link is not; the line says why.
        if (!result)
            XLOG_INFO(local_images_cpp::local_images_target, "image not shown: {}", result.error().to_string());
        entry->cost = result ? local_images_cpp::decoded_bytes(**result)
                             : sizeof(Entry) + result.error().message().size() + entry->addresses.front().size();
        entry->output = std::move(result);
        entry->seen = now();
        held += entry->cost;
        done.push_back(entry);
        notify(*entry);
        schedule_trim(now() + local_images_cpp::settle);
    }

    void resolved(const std::shared_ptr<Entry>& entry, xstd::Result<std::filesystem::path> file)
    {
        if (!file) {
            finish(entry, xstd::errf("{}: {}", entry->addresses.front(), file.error().message()));
            return;
        }
        std::string canonical = file->string();
        if (auto it = by_file.find(canonical); it != by_file.end()) {
            // Another spelling of a file already known: its entry serves.
            const std::shared_ptr<Entry>& known = it->second;
            for (const std::string& address : entry->addresses) {
                by_address[address] = known;
                known->addresses.push_back(address);
            }
            known->seen = std::max(known->seen, entry->seen);
            for (auto& waiter : entry->waiting)
                known->waiting.push_back(std::move(waiter));
            if (known->output)
                notify(*known);
            return;
        }
        entry->file = std::move(canonical);
        by_file[entry->file] = entry;
        queued.push_back(entry);
        pump();
    }

    void pump()
    {
        while (running < local_images_cpp::max_running_loads && !queued.empty()) {
            std::shared_ptr<Entry> entry = queued.front().lock();
            queued.pop_front();
            if (!entry)
                continue;
            ++running;
            ++decodes;
            auto loading = background->spawn(
                local_images_cpp::load(entry->addresses.front(), entry->file, files_dir, max_bytes));
            foreground->spawn(complete_load(weak_from_this(), entry, std::move(loading))).detach();
        }
    }

    static rizu::Task<void> complete_load(std::weak_ptr<State> weak, std::shared_ptr<Entry> entry,
                                          rizu::Task<rizu_image::ImageResult> loading)
    {
        rizu_image::ImageResult result = co_await std::move(loading);
        if (auto state = weak.lock()) {
            --state->running;
            state->finish(entry, std::move(result));
            state->pump();
        }
    }

    static rizu::Task<void> complete_resolve(std::weak_ptr<State> weak, std::shared_ptr<Entry> entry,
                                             rizu::Task<xstd::Result<std::filesystem::path>> resolving)
    {
        auto file = co_await std::move(resolving);
        if (auto state = weak.lock())
            state->resolved(entry, std::move(file));
    }

    void schedule_trim(rizu::Instant at)
    {
        if (!foreground || (trim_at && *trim_at <= at))
            return;
        trim_at = at;
        trim_task = foreground->spawn(trim_later(weak_from_this(), *background, at - now()));
    }

    static rizu::Task<void> trim_later(std::weak_ptr<State> weak, rizu::BackgroundExecutor background,
                                       rizu::Duration delay)
    {
        co_await background.timer(std::max(delay, rizu::Duration::zero()));
        if (auto state = weak.lock()) {
            state->trim_at.reset();
            state->trim();
        }
    }

    void drop(const std::shared_ptr<Entry>& entry)
    {
        held -= entry->cost;
        for (const std::string& address : entry->addresses)
            if (auto it = by_address.find(address); it != by_address.end() && it->second == entry)
                by_address.erase(it);
        if (!entry->file.empty())
            if (auto it = by_file.find(entry->file); it != by_file.end() && it->second == entry)
                by_file.erase(it);
        std::erase(done, entry);
    }

    // Drops what no window shows: what has been unshown for a while, then
    // the least recently shown while over the budget.
    void trim()
    {
        const rizu::Instant at = now();
        auto unshown = [](const std::shared_ptr<Entry>& e) { return e->shown.expired(); };
        std::vector<std::shared_ptr<Entry>> gone;
        for (const auto& entry : done)
            if (unshown(entry) && at - entry->seen >= LocalImages::unshown_kept_for)
                gone.push_back(entry);
        for (const auto& entry : gone)
            drop(entry);

        std::optional<rizu::Instant> next;
        auto consider = [&](rizu::Instant when) { next = next ? std::min(*next, when) : when; };
        std::vector<std::shared_ptr<Entry>> candidates;
        for (const auto& entry : done)
            if (unshown(entry) && (entry->handed_out || !*entry->output))
                candidates.push_back(entry);
            else if (unshown(entry))
                consider(entry->seen + LocalImages::unshown_kept_for);
        std::sort(candidates.begin(), candidates.end(),
                  [](const auto& a, const auto& b) { return a->seen < b->seen; });
        for (const auto& entry : candidates) {
            if (held > budget && at - entry->seen >= local_images_cpp::settle) {
                drop(entry);
                continue;
            }
            consider(entry->seen + LocalImages::unshown_kept_for);
            if (held > budget)
                consider(entry->seen + local_images_cpp::settle);
        }
        if (next)
            schedule_trim(*next);
    }
};

namespace local_images_cpp {

Shown::~Shown()
{
    // Frames are let go on the main thread; so is this.
    auto cache = state.lock();
    auto known = entry.lock();
    if (!cache || !known || !cache->background)
        return;
    known->seen = cache->now();
    cache->schedule_trim(known->seen + settle);
}

} // namespace local_images_cpp

rizu_image::ImageResult read_local_image(std::string_view address, const std::filesystem::path& files_dir,
                                         std::uint64_t max_bytes)
{
    std::optional<std::string> path = xfile::file_address_path(address);
    if (!path)
        return xstd::errf("{}: not a file address", address);
    return local_images_cpp::read_picture(address, *path, files_dir, max_bytes);
}

LocalImages::LocalImages(std::filesystem::path files_dir, std::uint64_t max_bytes, std::uint64_t budget_bytes)
    : m_state(std::make_shared<State>(std::move(files_dir), max_bytes, budget_bytes))
{
}

std::optional<rizu_image::ImageResult> LocalImages::use(rizu::Window& window, rizu::App& app,
                                                        const std::string& address)
{
    State& s = *m_state;
    if (!s.foreground) {
        s.foreground = app.foreground_executor();
        s.background = app.background_executor();
    }
    if (auto it = s.by_address.find(address); it != s.by_address.end()) {
        std::shared_ptr<Entry> entry = it->second;
        entry->seen = s.now();
        if (!entry->output)
            State::wait(*entry, window, app);
        return s.hand_out(entry);
    }
    auto entry = std::make_shared<Entry>();
    entry->addresses.push_back(address);
    entry->seen = s.now();
    State::wait(*entry, window, app);
    s.by_address.emplace(address, entry);
    // Resolving reads the file system: off the main thread too.
    auto resolving = app.background_executor().spawn(local_images_cpp::resolve(address, s.files_dir));
    app.foreground_executor()
        .spawn(State::complete_resolve(m_state->weak_from_this(), entry, std::move(resolving)))
        .detach();
    return std::nullopt;
}

LocalImages::Held LocalImages::held() const
{
    Held out;
    for (const auto& entry : m_state->done)
        (*entry->output ? out.pictures : out.failures) += 1;
    out.addresses = m_state->by_address.size();
    out.bytes = 0;
    for (const auto& entry : m_state->done)
        if (*entry->output)
            out.bytes += entry->cost;
    out.decodes = m_state->decodes;
    return out;
}

LocalImages& local_images(rizu::App& app)
{
    if (!app.has_global<LocalImages>())
        app.set_global(LocalImages(xdirs::data_dir() / "files"));
    return app.global<LocalImages>();
}

} // namespace kit_common
