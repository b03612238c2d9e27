// Mutex: a mutual-exclusion lock that Clang's thread-safety analysis knows.
// A field declared GUARDED_BY(m) and read or written where m is not held is
// a compile-time warning in a Clang build (-Wthread-safety; an error in CI);
// GCC ignores the annotations. MutexLock holds a mutex for a scope. A
// condition is waited for with std::condition_variable_any on the Mutex
// itself, in a loop in the function that holds the lock, so the analysis
// sees the lock held around every test of the condition.
#pragma once

#include <mutex>

#if defined(__clang__)
#define KALVORO_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define KALVORO_THREAD_ANNOTATION(x)
#endif
#define CAPABILITY(x) KALVORO_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY KALVORO_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) KALVORO_THREAD_ANNOTATION(guarded_by(x))
#define ACQUIRE(...) KALVORO_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) KALVORO_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define REQUIRES(...) KALVORO_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))

namespace kalvoro {

class CAPABILITY("mutex") Mutex {
 public:
  void lock() ACQUIRE() { mutex_.lock(); }
  void unlock() RELEASE() { mutex_.unlock(); }

 private:
  std::mutex mutex_;
};

class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~MutexLock() RELEASE() { mutex_.unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& mutex_;
};

}  // namespace kalvoro
