// One object per thread, for what a thread keeps between calls (caches, a
// compressor's state). A `thread_local` object would do, but in the
// Windows build (mingw-w64, GCC 12) the destructors of thread_local objects
// run after their thread's storage was freed, and a thread that ends then
// corrupts the heap: the objects here live on the heap instead, each freed
// by its thread's key as the thread ends, on every platform alike.
#pragma once

#include <pthread.h>

namespace nrw {

template <typename T>
class PerThread {
 public:
  PerThread() { ::pthread_key_create(&key_, [](void* object) { delete static_cast<T*>(object); }); }
  // Kept for the life of the process (a function's static): threads still
  // running may hold an object under the key.
  ~PerThread() = default;
  PerThread(const PerThread&) = delete;
  PerThread& operator=(const PerThread&) = delete;

  // The calling thread's object, made on its first call.
  T& Get() {
    if (void* object = ::pthread_getspecific(key_)) return *static_cast<T*>(object);
    T* object = new T();
    ::pthread_setspecific(key_, object);
    return *object;
  }

 private:
  pthread_key_t key_{};
};

}  // namespace nrw
