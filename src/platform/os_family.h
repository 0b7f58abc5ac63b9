#pragma once

// The operating-system families whose rules differ for Photoshop: where it lives, how it is
// started and found, where its plug-in goes. Code that follows these rules takes the family as a
// value, so the rules of every family run (and are tested) on any machine.
enum class OsFamily { windows, macos, other };

// The family this program was built for.
OsFamily currentOsFamily();
