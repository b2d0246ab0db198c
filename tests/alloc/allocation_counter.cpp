// Replaces the C allocator and the global operator new/delete for the whole
// test program, forwarding to glibc's own allocator and counting every
// allocation made while counting is on.  Any heap use inside a library
// call, by the library itself or by anything it calls, passes through here.
#include "allocation_counter.h"

#include <cerrno>
#include <cstddef>
#include <new>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}

namespace {

// Single-threaded test: plain statics, no TLS (which could itself allocate).
bool counting;
long allocations;

void Note() {
  if (counting) ++allocations;
}

void* Aligned(size_t alignment, size_t size) {
  Note();
  return __libc_memalign(alignment, size);
}

void* New(size_t size) {
  Note();
  void* pointer = __libc_malloc(size != 0 ? size : 1);
  if (pointer == nullptr) throw std::bad_alloc();
  return pointer;
}

void* New_Aligned(size_t size, std::align_val_t alignment) {
  Note();
  void* pointer = __libc_memalign(static_cast<size_t>(alignment), size != 0 ? size : 1);
  if (pointer == nullptr) throw std::bad_alloc();
  return pointer;
}

}  // namespace

void Start_Counting_Allocations() {
  allocations = 0;
  counting = true;
}

long Stop_Counting_Allocations() {
  counting = false;
  return allocations;
}

extern "C" {

void* malloc(size_t size) {
  Note();
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  Note();
  return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size) {
  Note();
  return __libc_realloc(pointer, size);
}

void free(void* pointer) { __libc_free(pointer); }

void* memalign(size_t alignment, size_t size) { return Aligned(alignment, size); }

void* aligned_alloc(size_t alignment, size_t size) { return Aligned(alignment, size); }

int posix_memalign(void** result, size_t alignment, size_t size) {
  void* pointer = Aligned(alignment, size);
  if (pointer == nullptr) return ENOMEM;
  *result = pointer;
  return 0;
}

}  // extern "C"

void* operator new(size_t size) { return New(size); }
void* operator new[](size_t size) { return New(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  Note();
  return __libc_malloc(size != 0 ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void* operator new(size_t size, std::align_val_t alignment) { return New_Aligned(size, alignment); }
void* operator new[](size_t size, std::align_val_t alignment) {
  return New_Aligned(size, alignment);
}

void operator delete(void* pointer) noexcept { __libc_free(pointer); }
void operator delete[](void* pointer) noexcept { __libc_free(pointer); }
void operator delete(void* pointer, size_t) noexcept { __libc_free(pointer); }
void operator delete[](void* pointer, size_t) noexcept { __libc_free(pointer); }
void operator delete(void* pointer, std::align_val_t) noexcept { __libc_free(pointer); }
void operator delete[](void* pointer, std::align_val_t) noexcept { __libc_free(pointer); }
void operator delete(void* pointer, size_t, std::align_val_t) noexcept { __libc_free(pointer); }
void operator delete[](void* pointer, size_t, std::align_val_t) noexcept { __libc_free(pointer); }
