#pragma once

// Names shared by the multi-window host and the windows it starts.
namespace FleetNames {

// The two method channels: window operations through the host, and calls between windows.
inline constexpr char controlChannel[] = "window_fleet/control";
inline constexpr char interWindowChannel[] = "window_fleet/channel";

// A tool window learns where its host listens, and the secret it must present, from its
// environment: argv is readable by every user of the machine.
inline constexpr char serverEnv[] = "PIXVANE_FLEET_SERVER";
inline constexpr char tokenEnv[] = "PIXVANE_FLEET_TOKEN";

// The entry argument that makes a process a tool window.
inline constexpr char multiWindowArgument[] = "multi_window";

} // namespace FleetNames
