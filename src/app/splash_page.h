#pragma once

#include "app/splash_bloc.h"

class QWidget;

// The page of the route "splash": a SplashView over a SplashBloc made with the route's settings
// and the window's services.
namespace SplashPage {

QWidget *make(const RouteSettings &settings);
// The splash's collaborators from the window's registry.
SplashBloc::Collaborators collaboratorsFromRegistry();

} // namespace SplashPage
