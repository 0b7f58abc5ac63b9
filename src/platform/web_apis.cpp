/*
 * Does nothing with the address and reports nothing back.
 */
#include "platform/web_apis.h"

void WebApis::launchSystemH5(const QString &) {}
