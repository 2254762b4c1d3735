#pragma once

// A test program built with FailingAllocator.cpp has every form of new and delete replaced,
// so that a test can run out of memory at one exact place, and see whether a call asks for
// memory at all.
//
//     allocationsFail = true;
//     EXPECT_THROW(document.endStroke(), std::bad_alloc);
//     allocationsFail = false;

#include <cstddef>

namespace tessvale::testing {

// While set, new throws std::bad_alloc and new(std::nothrow) returns null.
extern bool allocationsFail;
// Every allocation asked for, failed ones included.
extern std::size_t allocationsAsked;

}  // namespace tessvale::testing
