// The one source file of a precompiled-header anchor: a target must compile something for CMake to
// build its precompiled header, which the other targets then reuse.
