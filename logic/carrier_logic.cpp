// Carrier operations: IMSI, roaming decision and feature switches (first form).
#include "logic/CNetConnectLogic.h"

std::set<std::string> CNetConnectLogic::m_setFuncEnable;

std::string CNetConnectLogic::GetIMSINumber(unsigned int /*length*/) { return {}; }

bool CNetConnectLogic::CheckRoamFromIMSI(IPluginContainer* /*container*/) { return false; }

bool CNetConnectLogic::IsFuncEnable(const char* /*name*/) { return false; }
