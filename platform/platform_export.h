#pragma once
// Export macro of the platform libraries (simulated siblings, delivery, container), so
// they do not borrow the plugin's: what the stand-in platform exports says nothing
// about the plugin's binary interface.

#if defined(__GNUC__) || defined(__clang__)
#define NC_PLATFORM_API __attribute__((visibility("default")))
#else
#define NC_PLATFORM_API
#endif
