/*
 * Holds the known links by interface index and turns single updates or a whole dump into events
 * appended to the caller's vector. It takes no lock itself; LinkMonitor calls it with its mutex
 * held.
 */
#include "backends/ndis/link_table.h"

#include <utility>

#include "backends/ndis/link_state.h"

namespace netconnect::backends {

namespace {

LinkEvent Removal(LinkInfo link) {
  link.state = kNdisDown;
  return {LinkEvent::Kind::Removed, std::move(link)};
}

}  // namespace

void LinkTable::Update(const LinkInfo& link, std::vector<LinkEvent>& events) {
  auto [it, added] = m_links.try_emplace(link.index, link);
  if (added) {
    events.push_back({LinkEvent::Kind::Added, link});
    return;
  }
  LinkInfo& held = it->second;
  if (held.name != link.name) {
    // A rename is told as the old name leaving and the new one arriving. Removal gets a copy here,
    // as the held entry stays in the map.
    events.push_back(Removal(held));
    events.push_back({LinkEvent::Kind::Added, link});
  } else if (held.state != link.state) {
    events.push_back({LinkEvent::Kind::Changed, link});
  }
  // Stored even when no event was made, so Links() returns the latest fields.
  held = link;
}

void LinkTable::Remove(int index, std::vector<LinkEvent>& events) {
  auto it = m_links.find(index);
  if (it == m_links.end()) return;
  events.push_back(Removal(std::move(it->second)));
  m_links.erase(it);
}

void LinkTable::Replace(const std::vector<LinkInfo>& links, std::vector<LinkEvent>& events) {
  std::map<int, const LinkInfo*> present;
  for (const auto& link : links) present[link.index] = &link;
  // Removals go first: if "eth0" moved from index 2 to 5, its removal is told before its arrival.
  for (auto it = m_links.begin(); it != m_links.end();) {
    if (present.count(it->first) == 0) {
      events.push_back(Removal(std::move(it->second)));
      it = m_links.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& [index, link] : present) Update(*link, events);
}

std::vector<LinkInfo> LinkTable::Links() const {
  std::vector<LinkInfo> links;
  links.reserve(m_links.size());
  for (const auto& [index, link] : m_links) links.push_back(link);
  return links;
}

}  // namespace netconnect::backends
