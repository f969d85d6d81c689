#pragma once

// The checks a typed address or key passes before the settings apply it.
// Plain functions on a copy of the provider: no request is sent and no entity
// is touched, so they may run on any thread.

#include <string_view>

#include "ai/provider/provider.hpp"
#include "xstd/error.hpp"

namespace ai::provider {

// Ok when `address` is an absolute URL as a browser's address parser reads
// it (a scheme, a colon, and for the web schemes a host); otherwise the
// reason, such as "relative URL without a base" or "empty host".
xstd::Result<void> parse_absolute_url(std::string_view address);

// The address as it is stored: without the white space around it. Fails with
// "API base should be a valid URL" and the parser's reason when it is not an
// absolute URL. For Ollama the copy's local-server client moves to the address
// too, and an address that client cannot use is the error.
xstd::Result<SharedString> validate_api_url(Provider& provider, std::string_view address);

// The key as it is stored: without the white space around it (a pasted key
// often ends in a line feed, which no request header may carry). A blank key
// fails with "API key should not be blank". The key itself is not checked
// against the provider.
xstd::Result<SharedString> validate_api_key(const Provider& provider, std::string_view key);

} // namespace ai::provider
