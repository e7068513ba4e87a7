#pragma once

/** True when the tests were started with an X display (for example under Xvfb). */
bool hasRealDisplay();
