#pragma once

namespace velmora::test {

// Fails one file operation of the code under test: the test executable is linked
// with the system's open, read, write, fsync, close, rename, mkdir, unlink,
// ftruncate and copy calls wrapped (ld --wrap), so every such call made by our own
// code passes through a counter first.
//
// Typical use: for n = 1, 2, ... arm FailNth(n), run the operation, check that
// nothing was lost and that the user was told, and stop once a run ends without
// the failure having fired.
void FailNth(long n, int error);
// Stops failing and counting.
void Disarm();
// Whether the armed failure happened, and on which call ("write", "rename", ...).
bool Fired();
const char* FiredOperation();

}  // namespace velmora::test
