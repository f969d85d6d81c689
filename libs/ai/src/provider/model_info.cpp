/*
 * Gives a ModelInfo, whichever of its two model types it holds, one set of accessors for the
 * fields both types share, and renders models as debug strings. The accessors go through a single
 * visiting helper and, except for the enabled flag, return references into the held model, so a
 * result must not outlive the ModelInfo or be used after another model is assigned to it. Each
 * debug string is built by appending to one std::string.
 */
#include "ai/provider/model_info.hpp"

#include <fmt/format.h>

#include "xstd/json/codec.hpp"

namespace ai::provider {

namespace {

// decltype(auto) on both the lambda and the function keeps a reference returned by `f` a
// reference. With plain auto the model's field would be copied, and the accessors would return a
// reference to that dead copy.
template <typename F>
decltype(auto) on_either(const ModelInfo& model, F&& f)
{
    return std::visit([&](const auto& m) -> decltype(auto) { return f(m); },
                      static_cast<const std::variant<LanguageModel, ImageModel>&>(model));
}

std::string_view modality_name(Modality m)
{
    switch (m) {
    case Modality::Text: return "Text";
    case Modality::Image: return "Image";
    case Modality::Audio: return "Audio";
    }
    // Reached only by a value outside the three enumerators. Leaving out a default case lets
    // compilers that check enum switches point out a newly added one.
    return "?";
}

void put_text(std::string& out, std::string_view key, std::string_view text)
{
    out += key;
    out += ": ";
    xstd::json::debug_quoted(out, text);
}

// A missing description prints as None, while a present but empty one still prints as Some(...),
// so the two can be told apart in a log.
void put_description(std::string& out, const std::optional<SharedString>& d)
{
    out += "description: ";
    if (!d) {
        out += "None";
        return;
    }
    out += "Some(";
    xstd::json::debug_quoted(out, d->view());
    out += ')';
}

// Text and Image under the key `input_modalities` give `input_modalities: [Text, Image]`; an empty
// list gives `[]`.
void put_modalities(std::string& out, std::string_view key, const std::vector<Modality>& list)
{
    out += key;
    out += ": [";
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i)
            out += ", ";
        out += modality_name(list[i]);
    }
    out += ']';
}

} // namespace

const SharedString& ModelInfo::id() const
{
    // The return type is spelled out because a lambda without one returns by value, which would
    // leave the accessor referring to a temporary. The other reference accessors need it too.
    return on_either(*this, [](const auto& m) -> const SharedString& { return m.id; });
}
const SharedString& ModelInfo::name() const
{
    return on_either(*this, [](const auto& m) -> const SharedString& { return m.name; });
}
const std::optional<SharedString>& ModelInfo::description() const
{
    return on_either(*this, [](const auto& m) -> const std::optional<SharedString>& { return m.description; });
}
bool ModelInfo::is_enabled() const
{
    return on_either(*this, [](const auto& m) { return m.is_enabled; });
}
const std::vector<Modality>& ModelInfo::input_modalities() const
{
    return on_either(*this, [](const auto& m) -> const std::vector<Modality>& { return m.input_modalities; });
}
const std::vector<Modality>& ModelInfo::output_modalities() const
{
    return on_either(*this, [](const auto& m) -> const std::vector<Modality>& { return m.output_modalities; });
}

std::string debug_string(const LanguageModel& m)
{
    std::string out = "LanguageModel { ";
    put_text(out, "id", m.id);
    out += ", ";
    put_text(out, "name", m.name);
    out += ", ";
    put_description(out, m.description);
    out += fmt::format(", max_token_count: {}, max_output_token_count: {}, ", m.max_token_count,
                       m.max_output_token_count);
    put_modalities(out, "input_modalities", m.input_modalities);
    out += ", ";
    put_modalities(out, "output_modalities", m.output_modalities);
    // The doubled brace at the end is fmt's escape for a single closing brace.
    out += fmt::format(
        ", is_reasoning_supported: {}, is_web_search_supported: {}, is_top_k_supported: {}, is_enabled: {} }}",
        m.is_reasoning_supported, m.is_web_search_supported, m.is_top_k_supported, m.is_enabled);
    return out;
}

std::string debug_string(const ImageModel& m)
{
    std::string out = "ImageModel { ";
    put_text(out, "id", m.id);
    out += ", ";
    put_text(out, "name", m.name);
    out += ", ";
    put_description(out, m.description);
    out += fmt::format(", is_enabled: {}, ", m.is_enabled);
    put_modalities(out, "input_modalities", m.input_modalities);
    out += ", ";
    put_modalities(out, "output_modalities", m.output_modalities);
    out += " }";
    return out;
}

std::string debug_string(const ModelInfo& model)
{
    if (const auto* l = model.as_language())
        return fmt::format("LanguageModel({})", debug_string(*l));
    // as_image() is dereferenced unchecked because a model that is not a language model must be an
    // image model. A third alternative would need its own branch before this line.
    return fmt::format("ImageModel({})", debug_string(*model.as_image()));
}

} // namespace ai::provider
