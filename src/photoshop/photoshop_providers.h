#pragma once

// The providers the Photoshop link reads, filled from the services of the request layer, the
// account state, the usage log and the prompt history. Each adapter looks its service up in the
// window's registry when asked, so it can be registered before those services exist.
namespace PhotoshopProviders {

// Every window: the login data the script client needs (IScriptBaseInfoSource).
void registerForEveryWindow();

// The main window: what the event service answers tool windows with (IAccountDataSource,
// ICommonParamsSource, IUsageLogSink, IPromptHistorySink). The generation state and the open
// windows come from the generation panel and the window host, which register their own.
void registerForMainWindow();

} // namespace PhotoshopProviders
