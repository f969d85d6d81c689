#include "ai/ollama/generation_response.hpp"
#include "ai/provider/reply_decoders.hpp"

namespace ai::provider {

namespace {

class OllamaDecoder final : public xresponse::ReplyDecoder {
public:
    void feed(std::string_view bytes, xresponse::ReplyResults& out) override
    {
        push(m_reader.push(bytes), out);
    }
    void fail(const xstd::Error& error, xresponse::ReplyResults& out) override
    {
        m_failed = true;
        out.push_back(xstd::err(error.to_string()));
    }
    void finish(xresponse::ReplyResults& out) override
    {
        push(m_reader.finish(), out);
        // A body with no record at all is no reply, whatever its status said.
        if (m_reader.records_read() == 0 && !m_failed)
            out.push_back(xstd::err(std::string(ollama::unreadable_reply)));
    }
    std::size_t skipped() const override { return m_reader.records_dropped(); }

private:
    // A read that completes no record gives no item.
    static void push(const std::vector<ollama::GenerationResponse>& batch, xresponse::ReplyResults& out)
    {
        if (!batch.empty())
            out.push_back(ollama::reply_item(batch));
    }

    ollama::GenerationStreamReader m_reader;
    bool m_failed = false;
};

} // namespace

std::unique_ptr<xresponse::ReplyDecoder> ollama_decoder()
{
    return std::make_unique<OllamaDecoder>();
}

} // namespace ai::provider
