#pragma once

// The async core lives in the scheduler library.
#include <scheduler/oneshot.hpp>
