#pragma once

// The main window's route table: "splash", "index", "login", "invite", in this order. Each page is
// made when its route opens and takes what it needs from the window's registry then.
namespace Routes {

void initRoutes();

} // namespace Routes
