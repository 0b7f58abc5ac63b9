#pragma once

#include "core/json_fwd.h"
#include "service_error.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QStringList>

#include <optional>
#include <string>

// The pictures of a task descriptor as the two task servers read them: the picture slots of each
// task type (the Stable Diffusion web API's init images, mask, ControlNet unit images, the
// upscaler's image), every one decoded and refused as the web service refuses a bad one, and the
// finished pictures they answer, made up from the prompt and the input.
class TaskPictures {
public:
    // The task types, with the JSON pointers of their picture slots.
    static QStringList taskTypes();
    static QStringList pictureSlots(const QString &taskType);

    struct Job {
        std::string prompt;
        QSize size;           // of the finished picture
        QImage input;         // a small copy of the picture the result is made from (null: none)
        bool upscale = false; // the result is the input, larger
        std::optional<ServiceError> error;
    };
    // Decodes every picture slot of `descriptor` (which must be an object of a known task type)
    // and reads what the result is made from. Only a small copy of a picture is kept.
    static Job read(const QString &taskType, const Json &descriptor);

    // The finished picture: deterministic for a prompt, input and size.
    static QImage result(const Job &job);
    static QByteArray png(const QImage &image);
};
