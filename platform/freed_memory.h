#pragma once
// Giving the system back memory that the heap keeps after it was freed.

namespace ravelin::platform {

// The C library's heap keeps freed blocks for later allocations; after a burst of short-lived
// ones (text reading of whole screens) that is tens of megabytes the process holds for nothing.
// Returns them where the C library can (glibc); elsewhere nothing happens.
void return_freed_memory();

}  // namespace ravelin::platform
