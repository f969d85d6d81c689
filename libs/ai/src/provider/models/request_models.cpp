/*
 * Fetches the models a provider offers and turns them into ModelInfo values. request_models picks
 * a path by provider kind: four kinds ask their server over HTTP, the others answer with the
 * models the provider object already gives. An HTTP path sends a GET, turns a status outside 2xx
 * into an error made from the reply's body, and otherwise hands the body to read_list, which maps
 * models as they stream in. The public functions that convert an already parsed reply use the same
 * shapes and mapping functions, so both routes keep and drop the same models.
 */
#include "ai/provider/request_models.hpp"

#include <algorithm>

#include "../request_helpers.hpp"
#include "ai/xresponse/reply_stream.hpp"
#include "ai/xresponse/response_error_from_http_response.hpp"
#include "http-client/http_body.hpp"
#include "xstd/json/list_stream.hpp"
#include "xstd/utf8.hpp"

namespace ai::provider {

namespace {

using Models = std::vector<ModelInfo>;

std::string models_debug(const Models& models)
{
    std::string out = "[";
    for (std::size_t i = 0; i < models.size(); ++i) {
        if (i)
            out += ", ";
        out += debug_string(models[i]);
    }
    out += ']';
    return out;
}

bool contains(std::string_view text, std::string_view word)
{
    return text.find(word) != std::string_view::npos;
}

// With `text` set, both modality lists become Text alone; otherwise they stay as a default
// LanguageModel has them.
LanguageModel listed(SharedString id, SharedString name, bool text)
{
    LanguageModel model;
    model.id = std::move(id);
    model.name = std::move(name);
    if (text) {
        model.input_modalities = {Modality::Text};
        model.output_modalities = {Modality::Text};
    }
    return model;
}

constexpr std::string_view list_utf8_error = "stream did not contain valid UTF-8";

// is_oversized_list recognises the size error by this very text, so the error and the test must
// both take it from here. The division rounds down to whole MiB.
std::string oversized_list_text()
{
    return fmt::format("the list is larger than {} MiB", xresponse::max_model_list_bytes / (1024 * 1024));
}
// Bytes asked of the body at a time while a list streams in.
constexpr std::size_t list_piece_bytes = 64 * 1024;

bool is_success(std::uint16_t status)
{
    return status >= 200 && status <= 299;
}

// Keeps only what follows the last colon of the name, so `Vendor: Model X` becomes `Model X`, and
// a name without a colon is kept whole. The id is left as it came.
std::optional<ModelInfo> open_router_model(const lists::open_router::Model& m)
{
    std::string_view name = m.name.view();
    if (auto colon = name.rfind(':'); colon != std::string_view::npos)
        name = name.substr(colon + 1);
    return listed(m.id, SharedString(std::string(detail::trim(name))), false);
}

// Drops entries that are not of object `model` and ids containing either of the two words. The
// match is case-sensitive, so an id spelled with `cohere` in lower case is kept.
std::optional<ModelInfo> publicai_co_model(const lists::publicai_co::Model& m)
{
    if (m.object.view() != "model" || contains(m.id.view(), "meta-llama") || contains(m.id.view(), "Cohere"))
        return std::nullopt;
    return listed(m.id, m.id, true);
}

// Entries of a type other than `llm` or `vlm` are dropped, and both of those get the same
// text-only modalities.
std::optional<ModelInfo> lm_studio_model(const lists::lm_studio::Model& m)
{
    if (m.object.view() != "model" || (m.type.view() != "llm" && m.type.view() != "vlm"))
        return std::nullopt;
    auto model = listed(m.id, m.id, true);
    // Judged from the id alone, by substring: `openai/gpt-oss-20b` sets the flag, `gpt-oss-120b`
    // does not.
    model.is_reasoning_supported = contains(m.id.view(), "gpt-oss-20b");
    model.is_enabled = true;
    return model;
}

std::optional<ModelInfo> ollama_model(const lists::ollama::LocalModel& m)
{
    return listed(m.name, m.name, false);
}

// Names compare byte by byte, so `Zeta` sorts before `alpha`. The stable sort leaves models of
// equal name in the order the server sent them.
void sort_by_name(Models& models)
{
    std::stable_sort(models.begin(), models.end(),
                     [](const ModelInfo& a, const ModelInfo& b) { return a.name().view() < b.name().view(); });
}

// An empty result from `map` means the model is not offered and is skipped, so the reserved size
// is an upper bound.
template <typename Envelope, typename Model>
Models map_all(const Envelope& envelope, std::vector<Model> Envelope::*list,
               std::optional<ModelInfo> (*map)(const Model&))
{
    Models out;
    out.reserve((envelope.*list).size());
    for (const auto& m : envelope.*list)
        if (auto info = map(m))
            out.push_back(std::move(*info));
    return out;
}

// Where a reply keeps its models and what each becomes.
template <typename Envelope, typename Model>
struct ListShape {
    // Must name the JSON member that `list` is read from: the key steers the streaming reader,
    // while the member pointer collects whatever the envelope still holds afterwards.
    std::string_view key;
    std::vector<Model> Envelope::*list;
    std::optional<ModelInfo> (*map)(const Model&);
};

const ListShape<lists::ModelsResponse<lists::open_router::Model>, lists::open_router::Model> open_router_shape{
    "data", &lists::ModelsResponse<lists::open_router::Model>::data, &open_router_model};
const ListShape<lists::ModelsResponse<lists::publicai_co::Model>, lists::publicai_co::Model> publicai_co_shape{
    "data", &lists::ModelsResponse<lists::publicai_co::Model>::data, &publicai_co_model};
const ListShape<lists::ModelsResponse<lists::lm_studio::Model>, lists::lm_studio::Model> lm_studio_shape{
    "data", &lists::ModelsResponse<lists::lm_studio::Model>::data, &lm_studio_model};
const ListShape<lists::ollama::LocalModels, lists::ollama::LocalModel> ollama_shape{
    "models", &lists::ollama::LocalModels::models, &ollama_model};

// Reads a successful list reply as it arrives: each model is read and mapped
// as soon as its last byte is in, so neither the whole text nor its whole
// tree is ever held, only the models offered. Reader errors go under
// `context` when one is given; `text`, when given, receives the whole text.
template <typename Envelope, typename Model>
rizu::Task<xstd::Result<Models>> read_list(http_client::HttpBody body, ListShape<Envelope, Model> shape,
                                           std::string_view word, std::string context, std::string* text)
{
    Models models;
    // A model that cannot be read is an error, whereas one that `map` declines is skipped quietly.
    // The callback captures locals by reference, which holds across suspensions because they share
    // the coroutine's frame with the stream.
    xstd::json::ListStream stream(std::string(shape.key), [&](xstd::json::Value element) -> xstd::Result<void> {
        auto model = xstd::json::read<Model>(element);
        if (!model)
            return std::unexpected(std::move(model.error()));
        if (auto info = shape.map(*model))
            models.push_back(std::move(*info));
        return {};
    });
    // Ollama passes no context, so its reader errors go out as they are. The size error names the
    // provider itself and the UTF-8 errors carry no context, so neither goes through here.
    auto reader_error = [&](xstd::Error error) {
        return std::unexpected(context.empty() ? std::move(error) : std::move(error).context(context));
    };
    xstd::Utf8Check utf8;
    std::vector<std::uint8_t> buffer(list_piece_bytes);
    std::size_t total = 0;
    for (;;) {
        auto read = body.read(buffer);
        XSTD_CO_BIND(n, co_await read);
        if (n == 0)
            break;
        total += n;
        // Checked before the piece is used, so no byte past the limit is parsed; a list of exactly
        // the limit still passes. The message has to end with the oversized text for
        // is_oversized_list to find it.
        if (total > xresponse::max_model_list_bytes)
            co_return xstd::errf("{} request models error: {}", word, oversized_list_text());
        // A view into the buffer, valid only until the next read overwrites it.
        const std::string_view piece(reinterpret_cast<const char*>(buffer.data()), n);
        // The check keeps its state between pieces, since a character of several bytes may be
        // split across two reads. finish() after the loop catches one cut off by the end of the
        // body.
        if (!utf8.feed(piece))
            co_return xstd::err(std::string(list_utf8_error));
        // Appended before parsing, so that the logged text includes the piece on which the reader
        // failed.
        if (text)
            text->append(piece);
        if (auto fed = stream.feed(piece); !fed)
            co_return reader_error(std::move(fed.error()));
    }
    if (!utf8.finish())
        co_return xstd::err(std::string(list_utf8_error));
    auto rest = stream.finish();
    if (!rest)
        co_return reader_error(std::move(rest.error()));
    // The list streamed is empty here; a reply of another shape (a record
    // written as an array) holds its models still.
    auto envelope = xstd::json::read<Envelope>(*rest);
    if (!envelope)
        co_return reader_error(std::move(envelope.error()));
    for (auto& info : map_all(*envelope, shape.list, shape.map))
        models.push_back(std::move(info));
    co_return models;
}

// A failed reply's body, whole, for its message.
rizu::Task<xstd::Result<std::string>> error_text(http_client::HttpBody body)
{
    auto read = http_client::read_to_string(std::move(body), xresponse::max_error_body_bytes);
    XSTD_CO_BIND(text, co_await read);
    // When the body is not UTF-8 this error takes the place of the one naming the status.
    if (!xresponse::is_utf8(text))
        co_return xstd::err(std::string(list_utf8_error));
    co_return text;
}

// Not a coroutine itself: the request is built at once and the task from detail::send is returned.
// Without a key the Authorization header is simply left out.
rizu::Task<xstd::Result<http_client::Response>> get_list(const Provider& provider, std::string uri,
                                                         std::optional<SharedString> key)
{
    auto request = detail::request("GET", std::move(uri));
    request.headers.append("Accept", "application/json");
    if (key)
        request.headers.append("Authorization", detail::bearer(*key));
    return detail::send(detail::client_of(provider), std::move(request));
}

xstd::Error status_error(std::string_view word, std::uint16_t status, std::string_view body)
{
    return xstd::Error::format("{} request models error: {} {}", word, xresponse::status_line(status), body);
}

// Opens a reader error with the same words as status_error and the size error in read_list, so
// these failures read alike for one provider.
std::string context_of(std::string_view word)
{
    return fmt::format("{} request models error", word);
}

rizu::Task<xstd::Result<Models>> request_open_router(Provider provider)
{
    auto sent = get_list(provider, detail::address(provider.fields(), "/api/v1/models"), std::nullopt);
    XSTD_CO_BIND(response, co_await sent);
    if (!is_success(response.status)) {
        auto read = error_text(std::move(response.body));
        XSTD_CO_BIND(body, co_await read);
        co_return std::unexpected(status_error("OpenRouter", response.status, body));
    }
    auto read = read_list(std::move(response.body), open_router_shape, "OpenRouter", context_of("OpenRouter"), nullptr);
    XSTD_CO_BIND(models, co_await read);
    // Streaming leaves the models in the server's order, so they are sorted here to match
    // open_router_models. The other providers' lists are not sorted.
    sort_by_name(models);
    co_return models;
}

rizu::Task<xstd::Result<Models>> request_publicai_co(Provider provider)
{
    // Tested before the request is made, so nothing is sent without a key.
    if (lacks_models_key(provider))
        co_return std::unexpected(detail::missing_key(provider.fields()));
    auto sent = get_list(provider, detail::address(provider.fields(), "/v1/models"), provider.api_key());
    XSTD_CO_BIND(response, co_await sent);
    if (!is_success(response.status)) {
        auto read = error_text(std::move(response.body));
        XSTD_CO_BIND(body, co_await read);
        co_return std::unexpected(status_error("PublicAI.co", response.status, body));
    }
    auto read =
        read_list(std::move(response.body), publicai_co_shape, "PublicAI.co", context_of("PublicAI.co"), nullptr);
    XSTD_CO_BIND(models, co_await read);
    XLOG_DEBUG("ai::provider::publicai_co::provider", "models={}", models_debug(models));
    co_return models;
}

rizu::Task<xstd::Result<Models>> request_lm_studio(Provider provider)
{
    constexpr std::string_view target = "ai::provider::lm_studio::provider";
    auto sent = get_list(provider, detail::address(provider.fields(), "/api/v0/models"), std::nullopt);
    XSTD_CO_BIND(response, co_await sent);
    if (!is_success(response.status)) {
        auto read = error_text(std::move(response.body));
        XSTD_CO_BIND(body, co_await read);
        XLOG_DEBUG(target, "body={}", body);
        co_return std::unexpected(status_error("LM Studio", response.status, body));
    }
    // The whole text is kept only for the debug log.
    std::string text;
    // read_list writes through this pointer while it runs, so `text` must live until the task has
    // been awaited. With debug logging off the pointer is null and no copy of the reply is
    // gathered.
    auto read = read_list(std::move(response.body), lm_studio_shape, "LM Studio", context_of("LM Studio"),
                          detail::debug_enabled() ? &text : nullptr);
    // The result is kept whole here, not unwrapped at once, so that the body is logged even when
    // reading it failed.
    auto models = co_await std::move(read);
    XLOG_DEBUG(target, "body={}", text);
    if (!models)
        co_return std::unexpected(std::move(models.error()));
    XLOG_DEBUG(target, "models={}", models_debug(*models));
    // The move is needed because `*models` is not a plain local name, and returning it without one
    // would copy the vector.
    co_return std::move(*models);
}

rizu::Task<xstd::Result<Models>> ollama_list(Provider provider)
{
    // std::get throws if another provider is held, so this must run only for the Ollama kind, as
    // request_models ensures. The reference points into the coroutine's own `provider` parameter
    // and so stays valid across the awaits below.
    const auto& client = std::get<OllamaProvider>(provider).ollama;
    auto uri = client.endpoint("/api/tags");
    if (!uri)
        co_return std::unexpected(std::move(uri.error()));
    auto sent = detail::send(client.http(), detail::request("GET", std::move(*uri)));
    XSTD_CO_BIND(response, co_await sent);
    // The server's reply text is the message of a failure, whatever its form.
    if (!is_success(response.status)) {
        auto read = error_text(std::move(response.body));
        XSTD_CO_BIND(body, co_await read);
        // The body is passed as an argument, not as the format string, so braces in it, as in a
        // JSON error, are taken literally.
        co_return xstd::errf("{}", body);
    }
    auto read = read_list(std::move(response.body), ollama_shape, "Ollama", std::string(), nullptr);
    co_return co_await std::move(read);
}

// Wraps models already at hand in a task, so that request_models can return one type for all
// kinds; no request is sent.
rizu::Task<xstd::Result<Models>> catalogue(Provider provider)
{
    co_return provider.models();
}

} // namespace

std::vector<ModelInfo> open_router_models(const lists::ModelsResponse<lists::open_router::Model>& reply)
{
    // Goes through the same shape as the streamed reply and is then sorted, so both routes give
    // the same models in the same order.
    auto out = map_all(reply, open_router_shape.list, open_router_shape.map);
    sort_by_name(out);
    return out;
}

std::vector<ModelInfo> publicai_co_models(const lists::ModelsResponse<lists::publicai_co::Model>& reply)
{
    return map_all(reply, publicai_co_shape.list, publicai_co_shape.map);
}

std::vector<ModelInfo> lm_studio_models(const lists::ModelsResponse<lists::lm_studio::Model>& reply)
{
    return map_all(reply, lm_studio_shape.list, lm_studio_shape.map);
}

std::vector<ModelInfo> ollama_models(const lists::ollama::LocalModels& reply)
{
    return map_all(reply, ollama_shape.list, ollama_shape.map);
}

bool is_oversized_list(const xstd::Error& error)
{
    // Only the end is compared because the message starts with the provider's name, which varies.
    // Taking the root cause keeps the test working when callers have wrapped the error in more
    // context.
    return error.root_cause().ends_with(oversized_list_text());
}

// True for just one kind of provider; the others give false even when they have no key.
// request_publicai_co applies the same test before sending.
bool lacks_models_key(const Provider& provider)
{
    return provider.kind() == ProviderKind::PublicAICo && !provider.api_key();
}

rizu::Task<xstd::Result<std::vector<ModelInfo>>> request_models(Provider provider)
{
    // The provider is moved into the chosen coroutine, whose frame then owns it for as long as the
    // request runs. A kind without a case of its own falls to the catalogue, so a new provider
    // that lists its models over HTTP has to be added here.
    switch (provider.kind()) {
    case ProviderKind::OpenRouter: return request_open_router(std::move(provider));
    case ProviderKind::PublicAICo: return request_publicai_co(std::move(provider));
    case ProviderKind::LMStudio: return request_lm_studio(std::move(provider));
    case ProviderKind::Ollama: return ollama_list(std::move(provider));
    default: return catalogue(std::move(provider));
    }
}

} // namespace ai::provider
