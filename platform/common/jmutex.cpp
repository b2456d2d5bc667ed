#include <netconnect/contracts/common_library.h>

#include <mutex>

// Recursive, so a callback running under the service's lock may call back into the service.
struct JMutex::Impl {
  std::recursive_mutex mutex;
};

JMutex::JMutex() = default;
JMutex::~JMutex() = default;

int JMutex::Init() {
  if (!m_pImpl) m_pImpl = std::make_unique<Impl>();
  return 0;
}

int JMutex::Lock() {
  if (!m_pImpl) return -1;
  m_pImpl->mutex.lock();
  return 0;
}

int JMutex::Unlock() {
  if (!m_pImpl) return -1;
  m_pImpl->mutex.unlock();
  return 0;
}
