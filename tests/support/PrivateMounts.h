#pragma once

// Moves this process into a mount namespace of its own (once), where the
// tests' filesystems are mounted without anything of them showing outside.
// Only threads started afterwards share it: call it before any thread starts.
bool EnterPrivateMountNamespace();
