#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

/** True when the tests were started with an X display (for example under Xvfb). */
bool hasRealDisplay();

/** True in continuous integration (the CI variable set, and not to "false" or "0"), where
    every test is meant to run. */
inline bool runsInCi()
{
    const char* ci = std::getenv ("CI");
    return ci != nullptr && *ci != '\0' && std::string (ci) != "false" && std::string (ci) != "0";
}

/** The first statement of a test that needs an X display. Such tests have "OnScreen" in
    their names, so the test run gives them a virtual display (scripts/gate/with-display.sh) and
    leaves them out of the runs without one. Elsewhere a missing display skips the test; in
    CI it fails it, so that a test meant to run there cannot go unrun unnoticed. */
#define REQUIRE_X_DISPLAY()                                                                        \
    do                                                                                             \
    {                                                                                              \
        if (! hasRealDisplay())                                                                    \
        {                                                                                          \
            if (runsInCi())                                                                        \
                FAIL() << "no X display in CI: this test runs under scripts/gate/with-display.sh"; \
            GTEST_SKIP() << "no X display";                                                        \
        }                                                                                          \
    }                                                                                              \
    while (false)
