// Symbol visibility of the platform library. The platform is one shared library per
// process (the host and the plug-in module both link it), so everything the others call
// is exported explicitly; the rest stays hidden.
#pragma once

#define PLATFORM_API __attribute__((visibility("default")))
