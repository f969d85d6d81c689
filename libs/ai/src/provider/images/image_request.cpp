/*
 * Asks one of four providers for images and turns the answer into content parts. image_request
 * hands over to dispatch, which picks the provider's function by kind; that function checks the
 * API key, builds the HTTP request and passes it to one of the read_ coroutines, chosen by whether
 * the reply holds raw bytes, links or base64 data. The provider functions are plain functions that
 * return a task, so their checks and logging happen before the returned task is awaited. The
 * readers take the client and the request by value and so keep no reference to the caller's data.
 */
#include "ai/provider/image_request.hpp"

#include <array>

#include "../request_helpers.hpp"
#include "ai/images/response.hpp"
#include "ai/xresponse/response_error_from_http_response.hpp"
#include "http-client/multipart.hpp"
#include "xfile/file_writers.hpp"
#include "xstd/json/value.hpp"
#include "xstd/encoding.hpp"

namespace ai::provider {

namespace {

using xstd::json::Value;

constexpr std::string_view open_ai_target = "ai::provider::open_ai::provider";

// One accepted OpenAI model: the id is matched against the request and sent to the API, the
// variant appears only in the debug log, and gpt_image selects both the endpoint and the reply
// format.
struct OpenAIImageModel {
    std::string_view id;
    std::string_view variant;
    bool gpt_image;
};

constexpr std::array<OpenAIImageModel, 4> open_ai_models = {{
    {"gpt-image-1.5", "GPTImageOnePointFive", true},
    {"gpt-image-1", "GPTImageOne", true},
    {"dall-e-3", "DallEThree", false},
    {"dall-e-2", "DallETwo", false},
}};

// Wraps an error in a task, so that the provider functions, which are not coroutines, can stop
// early with the same return type. The error is taken by value because it has to live in the
// coroutine's frame until the task runs.
rizu::Task<xstd::Result<ProviderResponse>> failed_image(xstd::Error error)
{
    co_return std::unexpected(std::move(error));
}

std::string generation_body(std::string_view model, const ImageRequest& request, std::string_view prompt)
{
    Value body = Value::object();
    body.insert("model", model);
    body.insert("n", request.n);
    body.insert("prompt", prompt);
    // An unset size is left out entirely, not sent as null, so the server applies its own default.
    if (request.size)
        body.insert("size", request.size->view());
    return std::move(body).dump();
}

std::string debug_text(std::string_view text)
{
    std::string out;
    xstd::json::debug_quoted(out, text);
    return out;
}

std::string generation_debug(std::string_view variant, const ImageRequest& request, std::string_view prompt)
{
    return fmt::format("Request_ {{ model: {}, n: {}, prompt: {}, size: {} }}", variant, request.n, debug_text(prompt),
                       request.size ? fmt::format("Some({})", debug_text(request.size->view())) : std::string("None"));
}

// bearer_first changes nothing but the order of the two headers: OpenAI requests put Authorization
// first, those for xAI and Hugging Face put it second.
http_client::Request json_post(std::string uri, const SharedString& key, std::string body, bool bearer_first)
{
    auto r = detail::request("POST", std::move(uri));
    if (bearer_first)
        r.headers.append("Authorization", detail::bearer(key));
    r.headers.append("Content-Type", "application/json");
    if (!bearer_first)
        r.headers.append("Authorization", detail::bearer(key));
    r.body = http_client::HttpBody(std::move(body));
    return r;
}

ProviderResponse parts_reply(std::vector<Part> parts)
{
    return ProviderResponse{std::nullopt, Content(std::move(parts))};
}

template <typename Item, typename MakeImage>
void push_images(std::vector<Part>& parts, const std::vector<Item>& items, MakeImage make_image)
{
    // A revised prompt is placed as text right before its image. Two items of which only the first
    // has one give three parts: text, image, image.
    for (const auto& item : items) {
        if (item.revised_prompt)
            parts.emplace_back(TextPart{*item.revised_prompt});
        parts.emplace_back(make_image(item));
    }
}

rizu::Task<xstd::Result<ProviderResponse>> read_bytes_reply(std::shared_ptr<http_client::HttpClient> client,
                                                            http_client::Request request)
{
    auto response = co_await detail::send(std::move(client), std::move(request));
    if (!response)
        co_return std::unexpected(std::move(response.error()));
    // The whole body is the image, with no JSON around it. A failed send has already returned
    // above, so the response can be dereferenced here.
    auto body = co_await xresponse::bytes_response(std::move(*response));
    if (!body)
        co_return std::unexpected(std::move(body.error()));
    co_return image_reply_item(std::move(*body));
}

// Reply is the provider's own JSON record. It needs a data list whose items have a url and an
// optional revised_prompt, since push_images and the lambda read those.
template <typename Reply>
rizu::Task<xstd::Result<ProviderResponse>> read_url_reply(std::shared_ptr<http_client::HttpClient> client,
                                                          http_client::Request request)
{
    auto response = co_await detail::send(std::move(client), std::move(request));
    if (!response)
        co_return std::unexpected(std::move(response.error()));
    auto reply = co_await xresponse::json_response<Reply>(std::move(*response));
    if (!reply)
        co_return std::unexpected(std::move(reply.error()));
    std::vector<Part> parts;
    push_images(parts, reply->data, [](const auto& image) { return Part(RemoteFile{image.url}); });
    co_return parts_reply(std::move(parts));
}

rizu::Task<xstd::Result<ProviderResponse>> read_gpt_image_reply(std::shared_ptr<http_client::HttpClient> client,
                                                                http_client::Request request)
{
    auto response = co_await detail::send(std::move(client), std::move(request));
    if (!response)
        co_return std::unexpected(std::move(response.error()));
    auto reply = co_await xresponse::json_response<images::GptImageResponse>(std::move(*response));
    if (!reply)
        co_return std::unexpected(std::move(reply.error()));
    std::vector<Part> parts;
    // Here the images arrive inside the JSON as base64 and are kept in that form; they are not
    // decoded at this point.
    push_images(parts, reply->data, [](const auto& image) { return Part(Base64File{image.b64_json}); });
    co_return parts_reply(std::move(parts));
}

rizu::Task<xstd::Result<ProviderResponse>> open_ai(const Provider& provider, const ImageRequest& request)
{
    const auto& fields = provider.fields();
    auto key = provider.api_key();
    if (!key)
        return failed_image(detail::missing_key(fields));
    // These views point into the request's content, so they are valid only while the request
    // lives. They are decoded into separate bytes before this function returns.
    std::vector<std::string_view> images;
    if (const auto* parts = request.content.as_parts())
        for (const auto& part : *parts)
            if (const auto* file = std::get_if<Base64File>(&part))
                images.push_back(file->base64.view());
    SharedString prompt = join_text_parts(request.content);

    const OpenAIImageModel* model = nullptr;
    // The id has to match a table row exactly; anything else is refused before a request is built.
    for (const auto& m : open_ai_models)
        if (m.id == request.model_id.view())
            model = &m;
    if (!model)
        return failed_image(xstd::Error("model id should be valid"));
    XLOG_DEBUG(open_ai_target, "request={}", generation_debug(model->variant, request, prompt.view()));

    auto client = detail::client_of(provider);
    // Edits need both a gpt-image model and at least one attached image. A dall-e model with
    // images attached goes to the generations endpoint below, where only the text of the content
    // is sent.
    if (model->gpt_image && !images.empty()) {
        std::string uri = detail::address(fields, "/v1/images/edits");
        XLOG_DEBUG(open_ai_target, "api_url={}", debug_text(uri));
        auto form = http_client::MultipartForm::create();
        form.text("model", model->id).text("prompt", prompt.view());
        // The index names the file: with three images of which the second does not decode, the
        // form holds 0.png and 2.png.
        for (std::size_t i = 0; i < images.size(); ++i) {
            // An image that does not decode is left out; its number is not reused.
            auto bytes = xstd::base64_decode(images[i]);
            if (!bytes)
                continue;
            form.part(http_client::FormPart{"image", std::move(*bytes), fmt::format("{}.png", i), "image/png"});
        }
        auto r = detail::request("POST", std::move(uri));
        r.headers.append("Authorization", detail::bearer(*key));
        // The content type has to be read before into_body, which consumes the form. It carries
        // the boundary that separates the parts in the body.
        r.headers.append("Content-Type", form.content_type());
        auto body = std::move(form).into_body();
        if (!body)
            return failed_image(std::move(body.error()));
        r.body = std::move(*body);
        return read_gpt_image_reply(std::move(client), std::move(r));
    }

    std::string uri = detail::address(fields, "/v1/images/generations");
    XLOG_DEBUG(open_ai_target, "api_url={}", debug_text(uri));
    auto r = json_post(std::move(uri), *key, generation_body(model->id, request, prompt.view()), true);
    // The reply format follows the model, not the endpoint: gpt-image answers with base64 on both
    // paths, while the dall-e models are read as links.
    if (model->gpt_image)
        return read_gpt_image_reply(std::move(client), std::move(r));
    return read_url_reply<images::DALLEResponse>(std::move(client), std::move(r));
}

rizu::Task<xstd::Result<ProviderResponse>> x_ai(const Provider& provider, const ImageRequest& request)
{
    auto key = provider.api_key();
    if (!key)
        return failed_image(xstd::Error("provide your xAI API key in the settings to continue"));
    SharedString prompt = join_text_parts(request.content);
    constexpr std::string_view model = "grok-2-image-1212";
    // A single model is accepted, so the constant can stand in for the request's id in the body.
    if (request.model_id.view() != model)
        return failed_image(xstd::Error("model id should be valid").context("api request should be valid"));
    auto r = json_post(detail::address(provider.fields(), "/v1/images/generations"), *key,
                       generation_body(model, request, prompt.view()), false);
    return read_url_reply<images::Response>(detail::client_of(provider), std::move(r));
}

rizu::Task<xstd::Result<ProviderResponse>> hugging_face(const Provider& provider, const ImageRequest& request)
{
    const auto& fields = provider.fields();
    auto key = provider.api_key();
    if (!key)
        return failed_image(detail::missing_key(fields));
    // The model is named in the path and not in the body, and there is no table to check it
    // against: an unknown id is left for the server to refuse.
    std::string uri = detail::address(fields, fmt::format("/hf-inference/models/{}", request.model_id.view()));
    SharedString prompt = join_text_parts(request.content);
    XLOG_DEBUG("ai::provider::hugging_face::provider", "api_url={}, request=Request {{ inputs: {} }}", uri,
               debug_text(prompt.view()));
    // The prompt is the only input sent; the count and size of the request are not passed on.
    Value body = Value::object();
    body.insert("inputs", prompt.view());
    auto r = json_post(std::move(uri), *key, std::move(body).dump(), false);
    return read_bytes_reply(detail::client_of(provider), std::move(r));
}

rizu::Task<xstd::Result<ProviderResponse>> stability(const Provider& provider, const ImageRequest& request)
{
    const auto& fields = provider.fields();
    auto key = provider.api_key();
    if (!key)
        return failed_image(detail::missing_key(fields));
    std::string uri = detail::address(fields, fmt::format("/generate/{}", request.model_id.view()));
    SharedString prompt = join_text_parts(request.content);
    XLOG_DEBUG("ai::provider::stability::provider", "request=Request {{ prompt: {} }}", debug_text(prompt.view()));
    // A random boundary that the prompt does not contain, so no prompt can end
    // its part early or add parts of its own.
    auto form = http_client::MultipartForm::create();
    while (prompt.view().find(form.boundary()) != std::string_view::npos)
        form = http_client::MultipartForm::create();
    std::string_view text = prompt.view();
    // The prompt is an ordinary form field, so it has neither a file name nor a content type of
    // its own.
    form.part(http_client::FormPart{"prompt", std::vector<std::uint8_t>(text.begin(), text.end()), std::nullopt,
                                    std::nullopt});
    auto r = detail::request("POST", std::move(uri));
    // Taken after the loop has settled on a boundary and before the form is moved away; a header
    // with another boundary would leave the server unable to split the body.
    r.headers.append("Content-Type", form.content_type());
    // Asks for the image itself as the response body, which is what read_bytes_reply expects.
    r.headers.append("Accept", "image/*");
    r.headers.append("Authorization", detail::bearer(*key));
    auto body = std::move(form).into_body();
    if (!body)
        return failed_image(std::move(body.error()));
    r.body = std::move(*body);
    return read_bytes_reply(detail::client_of(provider), std::move(r));
}

rizu::Task<xstd::Result<ProviderResponse>> dispatch(const Provider& provider, const ImageRequest& request)
{
    switch (provider.kind()) {
    case ProviderKind::OpenAI: return open_ai(provider, request);
    case ProviderKind::XAI: return x_ai(provider, request);
    case ProviderKind::HuggingFace: return hugging_face(provider, request);
    case ProviderKind::Stability: return stability(provider, request);
    default: break;
    }
    // A provider kind without a case above ends here with an error that names the provider, and
    // nothing is sent.
    return failed_image(xstd::Error::format("{} does not support image request", provider.fields().name.view()));
}

} // namespace

// Both arguments are taken by value so that they stay in this coroutine's frame. dispatch and the
// provider functions hold only references to them, and these must remain valid until the inner
// task has been awaited.
rizu::Task<xstd::Result<ProviderResponse>> image_request(Provider provider, ImageRequest request)
{
    // The checks run at the first resumption, like the send.
    co_return co_await dispatch(provider, request);
}

} // namespace ai::provider
