// Calls run in another thread: a worker hands a call to the thread that started it and
// waits until that thread has run it. The receiving thread runs the calls waiting for it
// when it calls CheckSynchronize (a program with a window does so from its idle loop; a
// console program while it waits for the work it started).
#pragma once

#include <functional>
#include <memory>

namespace vexa {

// The calls waiting for one thread. Each thread has its own, made on first use.
class TSyncTarget;

// The calling thread's target.
std::shared_ptr<TSyncTarget> CurrentSyncTarget();

// Runs ACall in the target's thread and waits for it; runs it at once when called from
// that thread. An exception of the call is raised here. Returns false, without running the
// call, when the target's thread has ended.
bool Synchronize(const std::shared_ptr<TSyncTarget>& ATarget, const std::function<void()>& ACall);

// Runs the calls waiting for the calling thread; when none is waiting, waits up to
// ATimeoutMs for one. Returns how many were run.
int CheckSynchronize(int ATimeoutMs = 0);

}  // namespace vexa
