/*
 * Decides whether a link may be opened and hands it to the system. open_embed picks an opener,
 * then spawns a background task in which embed_target sorts the url into a web address or a file
 * inside files_dir; anything else is an error. A failure of either step is logged, and also told
 * to the window if there is one and the opener has a refused callback.
 */
#include "vovud-ui/components/rich_text/open_embed.hpp"

#include <cctype>

#include <fmt/format.h>

#include <rizu/app.hpp>
#include <rizu/platform.hpp>
#include <xdirs/xdirs.hpp>
#include <xfile/file_in_folder.hpp>
#include <xfile/image_source.hpp>

namespace vovud_ui {

namespace open_embed_cpp {

// `scheme` followed by "://", in any case.
bool has_scheme(std::string_view url, std::string_view scheme)
{
    if (url.size() <= scheme.size() + 3 || url.substr(scheme.size(), 3) != "://")
        return false;
    // Only url is lowered, so scheme must be given in lower case.
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i])
            return false;
    return true;
}

} // namespace open_embed_cpp

xstd::Result<EmbedTarget> embed_target(std::string_view url, const std::filesystem::path& files_dir)
{
    using namespace open_embed_cpp;
    if (has_scheme(url, "http") || has_scheme(url, "https"))
        return EmbedTarget{EmbedTarget::Kind::Address, std::string(url)};
    // Said as the window tells it; the log adds the file's own reason.
    const std::string refused =
        fmt::format("The link {} was not opened: only web addresses and files in the files folder open", url);
    std::optional<std::string> path = xfile::file_address_path(url);
    if (!path)
        return xstd::err(refused);

    auto file = xfile::file_in_folder(*path, files_dir);
    if (!file)
        return xstd::err(std::move(file.error()).context(refused));
    return EmbedTarget{EmbedTarget::Kind::File, file->string()};
}

void open_embed(rizu::SharedString url, rizu::App& app, std::optional<rizu::WindowId> window, std::source_location at)
{
    EmbedOpener opener;
    if (app.has_global<EmbedOpener>())
        opener = app.global<EmbedOpener>();
    else
        opener.files_dir = xdirs::data_dir() / "files";
    // A registered opener without an open function keeps its other fields and gets the platform's
    // calls.
    if (!opener.open) {
        // The platform lives as long as the application, whose executors
        // end their tasks before it goes.
        rizu::Platform* platform = &app.platform();
        opener.open = [platform](const EmbedTarget& target) -> xstd::Result<void> {
            if (target.kind == EmbedTarget::Kind::File)
                platform->open_with_system(target.value);
            else
                platform->open_url(target.value);
            return {};
        };
    }
    // Everything is passed as a parameter and nothing captured: a coroutine keeps its parameters
    // in its frame, while captures would go with the lambda object when open_embed returns.
    auto task = [](rizu::SharedString url, EmbedOpener opener, rizu::AsyncApp cx, std::optional<rizu::WindowId> window,
                   std::source_location at) -> rizu::Task<void> {
        // The inner lambda catches the early return of XSTD_TRY, so a refusal still reaches the
        // reporting below.
        xstd::Result<void> opened = [&]() -> xstd::Result<void> {
            EmbedTarget target = XSTD_TRY(embed_target(url.view(), opener.files_dir));
            return opener.open(target);
        }();
        if (!opened && opener.refused && window)
            (void)cx.update([&](rizu::App& app) { opener.refused(opened.error(), *window, app); });
        // This comes last because it moves opened away.
        rizu::log_err(std::move(opened), at);
        co_return;
    };
    app.background_executor().spawn(task(std::move(url), std::move(opener), app.to_async(), window, at)).detach();
}

} // namespace vovud_ui
