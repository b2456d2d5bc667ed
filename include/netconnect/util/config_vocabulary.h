#pragma once
// The element and attribute names of the configuration document, whose root element
// is pszMain. Set when the library is loaded; only read afterwards.
#include <netconnect/export.h>

extern NETCONNECT_API const char* pszMain;
extern NETCONNECT_API const char* pszGroup;
extern NETCONNECT_API const char* pszCommon;
extern NETCONNECT_API const char* pszDevice;
extern NETCONNECT_API const char* pszCustomize;
extern NETCONNECT_API const char* pszModule;
extern NETCONNECT_API const char* pszItem;
extern NETCONNECT_API const char* pszName;
extern NETCONNECT_API const char* pszValue;
extern NETCONNECT_API const char* pszType;
extern NETCONNECT_API const char* pszDefault;
extern NETCONNECT_API const char* pszWCDMA;
extern NETCONNECT_API const char* pszCDMA;
extern NETCONNECT_API const char* pszDialUp;
extern NETCONNECT_API const char* pszWLAN;
