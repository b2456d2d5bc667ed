#pragma once
// A scripted AT modem on a Unix stream socket, as ModemManager's test mode opens one:
// it answers the identity, SIM, registration and signal queries a 3GPP modem is asked,
// from settings the test changes while it runs, sets up a data context and dials it
// (CONNECT, after which the line carries no more AT, as with PPP), answers OK to the
// settings commands and ERROR to everything else. ModemManager opens and closes the
// socket as it pleases; every connection is served in turn, one at a time.

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace netconnect::test {

struct PeerNetwork {
  int registration = 1;  // +CREG stat: 0 not registered, 1 home, 2 searching, 5 roaming
  std::string code = "26201", name = "Alpha Mobile";
  int csq = 20;         // +CSQ rssi, 0..31 or 99
  int signalLevel = 3;  // +CIND "signal", 0..5
};

// How the peer answers the dial of a data call.
enum class PeerDial { Connect, NoCarrier, Silent };

class AtSocketPeer {
 public:
  explicit AtSocketPeer(std::string path);
  ~AtSocketPeer();
  AtSocketPeer(const AtSocketPeer&) = delete;
  AtSocketPeer& operator=(const AtSocketPeer&) = delete;

  const std::string& Path() const { return m_path; }
  bool Listening() const { return m_listen >= 0; }
  void SetNetwork(const PeerNetwork& network);
  void SetPin(const std::string& pin);  // "READY", "SIM PIN"
  void SetImsi(const std::string& imsi);
  void SetDial(PeerDial dial);
  // Closes the open connection, as a modem unplugged; with `refuse`, and every later
  // one at once, until called again without.
  void Drop(bool refuse);
  bool Refusing() const;
  // Sends `line` as an unsolicited code to the open connection; false when none is open.
  bool Inject(const std::string& line);
  std::vector<std::string> Received() const;

 private:
  void Run();
  void Serve(int fd);
  std::string Answer(const std::string& line);
  std::string DefineContext(const std::string& arguments);

  std::string m_path;
  int m_listen = -1;
  int m_stop[2] = {-1, -1};
  mutable std::mutex m_mutex;
  PeerNetwork m_network;
  std::string m_pin = "READY", m_imsi = "262011234567890", m_copsFormat = "0";
  std::map<int, std::string> m_contexts;  // defined data contexts: id -> APN
  PeerDial m_dial = PeerDial::Connect;
  bool m_refuse = false, m_dataMode = false;
  int m_connection = -1;
  std::vector<std::string> m_received;
  std::thread m_thread;
};

}  // namespace netconnect::test
