// The page's program runs on one thread: the web build starts none.
#include "platform/threads.h"

namespace kalvoro {

unsigned processorCount() { return 1; }

}  // namespace kalvoro
