#pragma once

// The reply decoder of each provider family. Each is a pure state machine
// over the body's bytes (see ai/xresponse/reply_stream.hpp).

#include <memory>

#include "ai/xresponse/reply_stream.hpp"

namespace ai::provider {

// xAI, Vercel v0, LM Studio, PublicAI and Hugging Face: the content of the
// last choice's delta; an error chunk is an error item.
std::unique_ptr<xresponse::ReplyDecoder> chat_completions_decoder();
// Text blocks and text deltas; an error event is an error item.
std::unique_ptr<xresponse::ReplyDecoder> anthropic_decoder();
// The content of the last choice's delta; an error object is an error item.
std::unique_ptr<xresponse::ReplyDecoder> open_router_decoder();
// The response id, text parts and deltas, generated images; error events and
// failed or incomplete responses are error items.
std::unique_ptr<xresponse::ReplyDecoder> responses_decoder();
// One item per response line gathering the text and images of every
// candidate; a blocked prompt is an error item.
std::unique_ptr<xresponse::ReplyDecoder> gemini_decoder();
// Newline-delimited generate records; each batch read is one text item.
std::unique_ptr<xresponse::ReplyDecoder> ollama_decoder();

} // namespace ai::provider
