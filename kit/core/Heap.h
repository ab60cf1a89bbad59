#pragma once
// How the process's heap gives memory back to the system.

namespace kit {

// Called once at start, before other threads: the heap keeps a megabyte of slack above its top
// when it grows and when it gives memory back. Without it, a small reply's parse (a few buffers
// of 60 KiB) grows the heap past the point where freeing trims it, and every parse pays for
// growing, trimming and touching fresh pages again, several times over.
void keepHeapSlack();

}  // namespace kit
