#pragma once

// Reading a message aloud: fetch the speech audio, keep it in a temporary
// file while it plays on the default output device, then remove the file.

#include <memory>

#include "ai/provider/provider.hpp"
#include "scheduler/task.hpp"
#include "xruntime/runtime.hpp"
#include "xstd/error.hpp"

namespace ai::speech {

// The speech model every message is read with.
inline constexpr std::string_view speech_model = "gpt-4o-mini-tts";

// Runs on the runtime; file work goes to its blocking pool and playback to a
// thread of its own. Ends after the last audio body has played, or with the
// first error. Dropping the task stops the audio. The temporary file (named
// by a random UUID in the temporary folder) is removed whatever the outcome.
rizu::Task<xstd::Result<void>> speak_message(std::shared_ptr<const xruntime::Runtime> runtime, rizu::SharedString text,
                                             provider::Provider provider);

} // namespace ai::speech
