#pragma once
// The links as last reported, keyed by interface index, and what each kernel message or
// dump changes about them. Only a real change makes an event: a link message that
// re-sends the state already held changes nothing; a new name on a known index is the
// old name removed and the new one added.

#include <map>
#include <vector>

#include "backends/ndis/netlink_links.h"

namespace netconnect::backends {

struct LinkEvent {
  enum class Kind { Added, Changed, Removed };
  Kind kind;
  LinkInfo link;  // a removal carries the last name with state 0
};

class LinkTable {
 public:
  // A new or changed link (RTM_NEWLINK).
  void Update(const LinkInfo& link, std::vector<LinkEvent>& events);
  // A deleted link (RTM_DELLINK); an unknown index changes nothing.
  void Remove(int index, std::vector<LinkEvent>& events);
  // Every link from a dump: removals first, then arrivals and changes in index order.
  void Replace(const std::vector<LinkInfo>& links, std::vector<LinkEvent>& events);
  std::vector<LinkInfo> Links() const;
  bool Empty() const { return m_links.empty(); }

 private:
  std::map<int, LinkInfo> m_links;
};

}  // namespace netconnect::backends
