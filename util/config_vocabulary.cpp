#include <netconnect/util/config_vocabulary.h>

// Constant initialisation: the names are in place before any code of the loader runs.
const char* pszMain = "velkdoc";
const char* pszGroup = "group";
const char* pszCommon = "common";
const char* pszDevice = "device";
const char* pszCustomize = "customize";
const char* pszModule = "module";
const char* pszItem = "item";
const char* pszName = "name";
const char* pszValue = "value";
const char* pszType = "type";
const char* pszDefault = "default";
const char* pszWCDMA = "WCDMA";
const char* pszCDMA = "CDMA";
const char* pszDialUp = "DialUp";
const char* pszWLAN = "WLAN";
