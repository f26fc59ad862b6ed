// Preparing the process heap for the image of a large INI file.
//
// An image holds one small object per section and setting: millions of them for a file of a
// million lines. Filling a heap of that size costs one page fault per 4 KiB page, and on a
// virtual machine those faults take most of the time of reading a large file. On Linux with
// glibc, PrepareHeapForLargeImages therefore reserves the first 512 MiB of the heap at once
// (address space only: pages are still taken when first written) and asks for transparent huge
// pages on it, so that it fills with one fault per 2 MiB. Memory the program frees stays in the
// heap until it exits. Elsewhere (Windows, other C libraries, 32-bit systems, sanitizer builds
// whose allocator does not use the heap) the call does nothing.
//
// Call once, at program start, before any other thread exists. Never fails: when the
// reservation is refused (strict overcommit), the heap grows as usual.
#ifndef MORVANE_PLATFORM_HEAP_H_
#define MORVANE_PLATFORM_HEAP_H_

namespace morvane {

void PrepareHeapForLargeImages();

}  // namespace morvane

#endif  // MORVANE_PLATFORM_HEAP_H_
