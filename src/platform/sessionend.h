#pragma once

#include <functional>

namespace ruko {

// Calls `onEnd` on the main thread when the system ends the program's session
// (SIGTERM from a logout or shutdown, SIGHUP from a closed terminal; a SIGHUP that
// was ignored when the program started stays ignored). Calling it again replaces
// the handler; without one the program just ends.
void watchSessionEnd(std::function<void()> onEnd);

} // namespace ruko
