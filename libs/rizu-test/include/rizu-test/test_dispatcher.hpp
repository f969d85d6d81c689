#pragma once

// The test dispatcher lives in the scheduler library.
#include <scheduler/test_dispatcher.hpp>
