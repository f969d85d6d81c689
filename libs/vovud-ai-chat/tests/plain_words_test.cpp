// Failures of the network stack in a person's words; every other text as it is.

#include <gtest/gtest.h>

#include "vovud-ai-chat/notices/plain_words.hpp"

namespace vovud_ai_chat {
namespace {

TEST(PlainWords, NetworkFailuresSayWhatBecameOfTheConnectionAndToWhichServer)
{
    struct Case {
        std::string_view text;
        std::string_view address;
        std::string_view words;
    };
    const Case cases[] = {
        {"Unexpected error: Request error, Couldn't connect to server (Failed to connect to 127.0.0.1 port 37739 after "
         "0 ms: Couldn't connect to server): Connection refused",
         "http://127.0.0.1:9/open-ai", "The connection to 127.0.0.1:37739 was refused"},
        {"Request error, Couldn't connect to server (Failed to connect to 10.0.0.7 port 443 after 3 ms: Couldn't "
         "connect to server): No route to host",
         "", "The server 10.0.0.7:443 could not be reached"},
        {"Unexpected error: Request error, Transferred a partial file (transfer closed with outstanding read data "
         "remaining)",
         "http://127.0.0.1:5000/open-ai", "The connection to 127.0.0.1:5000 was cut off before the reply ended"},
        {"Request error, Couldn't resolve host name (Could not resolve host: api.example.invalid)",
         "https://api.example.invalid/v1", "The server api.example.invalid could not be found"},
        {"Unexpected error: Request error, operation timed out", "https://user:secret@api.openai.com/v1?x=1",
         "The server api.openai.com stopped sending the reply"},
        {"Request error, Timeout was reached (Operation timed out after 30000 milliseconds with 0 bytes received)", "",
         "The server did not answer in time"},
        {"Request error, SSL peer certificate or SSH remote key was not OK", "https://h:8443",
         "The secure connection to h:8443 could not be set up"},
        // A provider's own words, and failures no rule knows, stay as they are.
        {"Incorrect API key provided", "https://api.openai.com", "Incorrect API key provided"},
        {"Your certificate of origin is missing", "https://api.openai.com", "Your certificate of origin is missing"},
        {"Request error, a redirect to another host was not followed: the request carries a key", "https://x",
         "Request error, a redirect to another host was not followed: the request carries a key"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(xtoaster::plain_words(c.text, c.address), c.words) << c.text;
}

} // namespace
} // namespace vovud_ai_chat
