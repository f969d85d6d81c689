#pragma once

// The settings kept between runs: where the main window was, how wide its
// sidebar was, the appearance choices and the addresses of the two local
// model servers. One entity of the application state holds them; every change
// rewrites the whole file "app_config.json" in the configuration folder.
//
// The file is compact JSON with all thirteen keys in a fixed order (absent
// values are null), and a fourteenth while the sidebar is collapsed. Reading is strict: a repeated key, a value of the wrong
// type or an unknown enum text makes the whole file count as absent, so a
// half-understood file never yields half the settings.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <rizu/shared_string.hpp>
#include <rizu/window_options.hpp>
#include <xstd/error.hpp>
#include <xstd/theme_mode.hpp>
#include <xstd/type_name.hpp>

namespace vovud_ai_chat::app {

// The theme family: RadixThemes is shown and stored as "Divizur", BriselUI as
// "Darudi RO".
enum class ThemeVariant : std::uint8_t { RadixThemes = 0, BriselUI = 1 };
std::string_view theme_variant_text(ThemeVariant variant);

struct AppConfigState {
    std::optional<std::uint32_t> ai_chat_window_display_id;
    std::optional<rizu::WindowBounds> ai_chat_window_bounds;
    std::optional<float> ai_chat_sidebar_width;
    // The sidebar was collapsed; `ai_chat_sidebar_width` is then its last
    // open width. Written after the width, and only when true.
    std::optional<bool> ai_chat_sidebar_collapsed;
    // Read and written back unchanged.
    std::optional<rizu::WindowBounds> settings_window_bounds;
    std::optional<std::uint32_t> settings_window_display_id;
    std::optional<xstd::AppThemeMode> app_theme_mode;
    std::optional<ThemeVariant> theme_variant;
    std::optional<rizu::SharedString> syntax_light_theme_name;
    std::optional<rizu::SharedString> syntax_dark_theme_name;
    std::optional<rizu::SharedString> shadow_ui_light_polychromy_name;
    std::optional<rizu::SharedString> shadow_ui_dark_polychromy_name;
    std::optional<rizu::SharedString> ollama_api_url;
    std::optional<rizu::SharedString> lm_studio_api_url;

    // Where the record was read from and is saved to; not part of the file.
    std::filesystem::path file;

    // file
    // Reads `app_config_path()`; every setting absent when the file is
    // missing, unreadable or malformed. A malformed file is logged and copied
    // to "app_config.json.corrupt" first.
    static AppConfigState load();
    static AppConfigState load_from(const std::filesystem::path& file);
    // Replaces `file` with this record: written beside it, flushed to disk
    // and renamed over it, so a crash leaves the old file or the new one.
    xstd::Result<void> save() const;

    // text form
    static xstd::Result<AppConfigState> parse(std::string_view text);
    std::string to_json() const;
    // "AppConfigState { ai_chat_window_display_id: None, … }"
    std::string debug_string() const;

    // Sets the main window's placement; a placement with a coordinate or size
    // that is not finite is ignored, since it could not be read back.
    void set_ai_chat_window_placement(const rizu::WindowBounds& bounds, std::optional<std::uint32_t> display_id);
};

// "app_config.json" in the configuration folder "Vovud-ai-chat".
std::filesystem::path app_config_path();

} // namespace vovud_ai_chat::app

template <>
struct xstd::TypeName<vovud_ai_chat::app::AppConfigState> {
    static constexpr std::string_view value = "vovud_ai_chat::app::app_config_state::app_config_state::AppConfigState";
};
