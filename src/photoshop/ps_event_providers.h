#pragma once

#include <memory>

class IAccountDataSource;
class IArtStyleCategories;
class ICommonParamsSource;
class IGenerationStateSource;
class IOpenWindowsSource;
class IPromptHistorySink;
class IUsageLogSink;

// What the main window's event service answers tool windows with. Each entry may be missing; the
// request it serves then gets its neutral answer (no generation, empty lists, no private host, no
// close confirmed, events and prompts dropped).
//
// The service starts listening before the account, the request layer and the usage log exist (the
// plug-in's events must reach the window from the start), so the window's composition root fills
// each entry once the object it adapts is made; all of them are there before the main page can
// open a tool window. Read and written on the UI thread only.
struct PsEventProviders {
    std::shared_ptr<IUsageLogSink> usageLog;
    std::shared_ptr<IGenerationStateSource> generationState;
    std::shared_ptr<IAccountDataSource> account;
    std::shared_ptr<ICommonParamsSource> commonParams;
    std::shared_ptr<IPromptHistorySink> promptHistory;
    std::shared_ptr<IOpenWindowsSource> openWindows;
    std::shared_ptr<IArtStyleCategories> styleCategories;
};
