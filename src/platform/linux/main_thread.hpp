#pragma once
// The one way onto the GTK main thread, safe from any thread.

#include <functional>

namespace skrivo::linux_platform {

void post_to_main(std::function<void()> work);

}  // namespace skrivo::linux_platform
