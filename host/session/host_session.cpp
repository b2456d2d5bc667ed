#include "host/session/host_session.h"

#include <dlfcn.h>
#include <netconnect/CNetConnectPlugin.h>
#include <netconnect/netconnect.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/session/backend_choice.h"
#include "host/session/sibling_set.h"
#include "platform/container/elf_soname.h"

namespace netconnect::host {

namespace {

std::string ReadExecutableDir() {
  char buffer[PATH_MAX] = {};
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n <= 0) return ".";
  std::string path(buffer, static_cast<std::size_t>(n));
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

#ifndef NETCONNECT_RELATIVE_LIB_DIR
#define NETCONNECT_RELATIVE_LIB_DIR "../lib"
#endif
#ifndef NETCONNECT_PLUGIN_FILE
#define NETCONNECT_PLUGIN_FILE "libNetConnectPlugin.so.1"
#endif
#ifndef NETCONNECT_SIBLING_SUBDIR
#define NETCONNECT_SIBLING_SUBDIR "netconnect"
#endif

// Installed, the libraries are where the install put them relative to bin/; in a
// build tree they are in ../lib. The first that holds the plugin wins.
std::string FindLibDir() {
  const std::string exe = ReadExecutableDir();
  for (const char* relative : {NETCONNECT_RELATIVE_LIB_DIR, "../lib"}) {
    std::string dir = exe + "/" + relative;
    if (access((dir + "/" NETCONNECT_PLUGIN_FILE).c_str(), F_OK) == 0) return dir;
  }
  return exe + "/../lib";
}

std::string LibDir() {
  if (const char* dir = std::getenv("NETCONNECT_LIB_DIR")) return dir;
  // Looked up once: the plugin path and the sibling folder both start from it.
  static const std::string found = FindLibDir();
  return found;
}

// The plugin library this host links: its CreatePlugin is the one of the process.
std::string LinkedPluginPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&::CreatePlugin), &info) == 0 || info.dli_fname == nullptr) return {};
  return info.dli_fname;
}

// One plugin per process: a second copy of the library the host links would hold
// process-wide pointers of its own beside ours, and share nothing with the helpers the
// host calls directly. The same file (any path to it) is the one library and is fine.
std::string RefuseOtherCopy(const std::string& path) {
  const std::string linked = LinkedPluginPath();
  if (linked.empty() || netconnect::platform::SameFile(path, linked)) return {};
  const auto soname = netconnect::platform::ElfSoname(path);
  if (!soname || soname != netconnect::platform::ElfSoname(linked)) return {};
  return path + " is another copy of the NetConnectPlugin library this host is linked with (" + linked +
         "); a process holds one plugin, so load that file instead, or use the host built with this copy";
}

// --real's one line saying what serves each role: "wlan libreal_wlan_nm.so, ndis
// libreal_ndis.so, dialup none (why), ...", in the order of the roles.
std::string ChoiceLine(const BackendChoice& choice) {
  std::string line = "back-ends:";
  const char* separator = " ";
  for (const auto& entry : SiblingSet::Roles()) {
    const std::string& role = entry.first;
    line += separator + role + " ";
    separator = ", ";
    const auto loaded =
        std::find_if(choice.load.begin(), choice.load.end(), [&](const RoleChoice& c) { return c.role == role; });
    if (loaded == choice.load.end()) {
      const auto why = choice.absent.find(role);
      line += why == choice.absent.end() || why->second.empty() ? "none" : "none (" + why->second + ")";
    } else if (loaded->origin.starts_with("the real ")) {
      line += std::filesystem::path(loaded->path).filename().string();
    } else if (loaded->origin.starts_with("the simulated ")) {
      line += "simulated";
    } else {
      line += loaded->origin;
    }
  }
  return line;
}

}  // namespace

std::string DefaultPluginPath() {
  if (const char* path = std::getenv("NETCONNECT_PLUGIN")) return path;
  return LibDir() + "/" NETCONNECT_PLUGIN_FILE;
}

// Sibling modules sit in a folder of their own under the library folder, built and installed alike.
std::string DefaultSiblingDir() { return LibDir() + "/" NETCONNECT_SIBLING_SUBDIR; }

bool HostSession::CreatePlugin(std::string& error) {
  if (error = RefuseOtherCopy(m_options.pluginPath); !error.empty()) return false;
  auto opened = netconnect::platform::PluginLibrary::Open(m_options.pluginPath);
  if (!opened) {
    error = opened.Error();
    return false;
  }
  m_pluginLib = std::move(*opened);
  if (m_siblings) {
    if (const std::string role = m_siblings->RoleLoadedFrom(*m_pluginLib); !role.empty()) {
      // Creating and releasing "the plugin" would destroy the sibling's own object.
      error = m_options.pluginPath + " is already loaded as the " + role +
              " sibling; the plugin must be a library of its own";
      return false;
    }
  }
  m_plugin = m_pluginLib->CreatePlugin();
  if (m_plugin == nullptr) {
    error = m_options.pluginPath + ": CreatePlugin answered null";
    return false;
  }
  const char* classId = m_plugin->GetCLSID();
  if (classId == nullptr || std::strcmp(classId, NETCONNECT_PLUGIN_CLSID) != 0) {
    error = m_options.pluginPath + " answers class id " + (classId ? "\"" + std::string(classId) + "\"" : "null") +
            ", not the NetConnectPlugin's \"" + NETCONNECT_PLUGIN_CLSID + "\"";
    return false;
  }
  return true;
}

std::unique_ptr<HostSession> HostSession::OpenPlugin(const SessionOptions& options, std::string& error) {
  std::unique_ptr<HostSession> session(new HostSession(options));
  if (!session->CreatePlugin(error)) return nullptr;
  return session;
}

std::unique_ptr<HostSession> HostSession::Start(const SessionOptions& options, std::string& error) {
  std::unique_ptr<HostSession> session(new HostSession(options));
  const BackendChoice choice = ChooseBackends(options);
  if (options.real) std::fprintf(stderr, "netconnect-host: %s\n", ChoiceLine(choice).c_str());
  session->m_siblings = SiblingSet::Load(choice, error, options.trace);
  if (!session->m_siblings) return nullptr;
  if (!session->CreatePlugin(error)) return nullptr;
  session->m_plugin->SetPluginContainer(&session->m_siblings->Container());
  session->m_initialised = true;
  if (!session->m_plugin->Init()) {
    error = "the plugin's Init answered false";
    return nullptr;
  }
  IBaseInterface* service = nullptr;
  if (!session->m_plugin->QueryInterface(NETCONNECT_SERVICE_INTERFACE_ID, &service) || service == nullptr) {
    error = "the plugin hands out no service for interface id 16385";
    return nullptr;
  }
  session->m_service = static_cast<INetConnectService*>(service);
  return session;
}

void HostSession::Stop() {
  if (m_plugin != nullptr) {
    // The destroy notice only follows Init; a plugin refused before it is only released.
    if (m_initialised) m_plugin->OnDestroy();
    m_service = nullptr;
    m_pluginLib->ReleasePlugin();
    m_plugin = nullptr;
  }
}

HostSession::~HostSession() {
  Stop();
  // The plugin goes before its siblings: they must outlive every call it could make.
  m_pluginLib.reset();
  m_siblings.reset();
}

}  // namespace netconnect::host
