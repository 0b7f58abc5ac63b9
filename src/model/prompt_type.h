#pragma once

// The prompt tab being edited.
enum class PromptType {
    prompt,
    negative_prompt,
};
