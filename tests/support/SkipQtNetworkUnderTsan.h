#pragma once

#include <gtest/gtest.h>

// Qt Network hands its own objects between its threads (and ours) through
// synchronisation inside Debian's Qt, which ThreadSanitizer cannot see: every
// exchange would be reported. Tests that run the network tunnel skip the
// ThreadSanitizer build; the core they share with the local tunnel is checked
// there through the local tunnel's rows.
#if defined(__SANITIZE_THREAD__)
#define SKIP_QT_NETWORK_UNDER_TSAN() GTEST_SKIP() << "Qt Network under ThreadSanitizer"
#else
#define SKIP_QT_NETWORK_UNDER_TSAN() static_cast<void>(0)
#endif
