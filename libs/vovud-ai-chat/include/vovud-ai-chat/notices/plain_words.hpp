#pragma once

// Failures told in a person's words. The network stack words its failures
// for the log ("Request error, Couldn't connect to server (Failed to connect
// to 127.0.0.1 port 37739 after 0 ms: Connection refused)"); what a notice
// says is what became of the connection, and to which server ("The
// connection to 127.0.0.1:37739 was refused"). The log keeps the raw text.

#include <string>
#include <string_view>

namespace vovud_ai_chat::xtoaster {

// `text` in a person's words when it is a failure of the network stack,
// else `text` as it is. `address` is the address asked for (a provider's API
// base), which names the server when the text does not.
std::string plain_words(std::string_view text, std::string_view address = {});

// "host" or "host:port" of an address ("https://api.openai.com/v1" gives
// "api.openai.com"); empty when it names no host.
std::string server_of(std::string_view address);

} // namespace vovud_ai_chat::xtoaster
