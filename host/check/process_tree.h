#pragma once
// The processes below one process, read from /proc, and how to end them all: what a
// check's child leaves behind is counted and killed, whatever it did to get away
// (a new session, a double fork).

#include <sys/types.h>

#include <vector>

namespace netconnect::host::check {

// This process's id as /proc names it (which differs from getpid() inside a PID namespace).
pid_t ProcPidOfThisProcess();

// The processes below `root` that still run (zombies left out), at any depth; empty
// where /proc cannot be read.
std::vector<pid_t> LiveDescendants(pid_t root);

// Whether a tree's kill takes its root too, or only what runs below it.
enum class TreeRoot { Killed, Spared };

// Stops every process below `root` (and `root` itself unless spared) until none is
// left to find, then kills them all with SIGKILL. Stopped first, none can start another
// between the look and the kill. Returns how many processes below `root` it killed.
int KillTree(pid_t root, TreeRoot treeRoot);

}  // namespace netconnect::host::check
