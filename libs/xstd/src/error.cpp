/*
 * Builds errors as a chain of messages, outermost context first and root cause last, with a stack
 * trace taken at construction when the environment asks for one. Adding context touches only the
 * chain, so the trace still points to where the error began.
 */
#include "xstd/error.hpp"

#include <cstdlib>
#include <cstring>
#include <execinfo.h>

namespace xstd {

namespace {

bool backtraces_enabled()
{
    // Read once per process; later changes to the environment have no effect. The first variable
    // that is set decides, even if a later one disagrees, and any value but "0" turns traces on.
    static const bool enabled = [] {
        for (const char* name : {"VOVUD_BACKTRACE", "RUST_LIB_BACKTRACE", "RUST_BACKTRACE"}) {
            if (const char* v = std::getenv(name))
                return std::strcmp(v, "0") != 0;
        }
        return false;
    }();
    return enabled;
}

std::shared_ptr<const std::string> capture_backtrace()
{
    void* frames[64];
    int n = ::backtrace(frames, 64);
    char** symbols = ::backtrace_symbols(frames, n);
    std::string out;
    // Skip this function and the Error constructor.
    for (int i = 2; i < n; ++i) {
        out += fmt::format("{:4}: {}\n", i - 2, symbols ? symbols[i] : "?");
    }
    // The strings live inside this one block, so a single free releases them; a null block is fine
    // too.
    std::free(symbols);
    return std::make_shared<const std::string>(std::move(out));
}

} // namespace

Error::Error(std::string message)
{
    m_chain.push_back(std::move(message));
    if (backtraces_enabled())
        m_backtrace = capture_backtrace();
}

Error Error::context(std::string message) &&
{
    add_context(std::move(message));
    return std::move(*this);
}

Error& Error::add_context(std::string message)
{
    // "no such file" with the context "open config" reads "open config: no such file" in
    // to_string().
    m_chain.insert(m_chain.begin(), std::move(message));
    return *this;
}

std::string Error::to_string() const
{
    std::string out;
    for (std::size_t i = 0; i < m_chain.size(); ++i) {
        if (i)
            out += ": ";
        out += m_chain[i];
    }
    return out;
}

std::string Error::debug_string() const
{
    std::string out = m_chain.front();
    if (m_chain.size() > 1) {
        out += "\n\nCaused by:";
        for (std::size_t i = 1; i < m_chain.size(); ++i)
            out += fmt::format("\n    {}", m_chain[i]);
    }
    if (m_backtrace && !m_backtrace->empty())
        out += "\n\nStack backtrace:\n" + *m_backtrace;
    return out;
}

const std::string& Error::backtrace() const
{
    // Static, so that the returned reference outlives the call when there is no trace.
    static const std::string empty;
    return m_backtrace ? *m_backtrace : empty;
}

} // namespace xstd
