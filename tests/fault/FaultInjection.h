#pragma once

#include <functional>

namespace velmora::test {

// Fails one file operation of the code under test: the test executable is linked
// with the system's open, read, write, fsync, close, rename, mkdir, unlink and
// ftruncate calls wrapped (ld --wrap), so every such call made by our own code
// passes through a counter first. The fault tests between them make each of
// these fail at least once.
//
// Typical use: for n = 1, 2, ... arm FailNth(n), run the operation, check that
// nothing was lost and that the user was told, and stop once a run ends without
// the failure having fired.
void FailNth(long n, int error);
// Once the armed failure happened, every later call of operation fails too (a
// clean-up on a device that went bad); counted by LaterFailures.
void AlsoFailLater(const char* operation);
long LaterFailures();
// Stops failing and counting.
void Disarm();
// Whether the armed failure happened, and on which call ("write", "rename", ...).
bool Fired();
const char* FiredOperation();
// Whether the failed call was one that makes bytes already written last: the
// fsync or close of a file written through, or a rename. Such a failure is a
// failed write, whatever the data looks like afterwards.
bool FiredAfterWrite();

// Runs action once, just before the nth read of the code under test (1: the
// next one): another program changing a file while it is read.
void BeforeRead(long n, std::function<void()> action);

}  // namespace velmora::test
