/*
 * Reads the pictures and size out of a task descriptor and draws the picture the finished task
 * delivers. A table gives the picture slots of each task type as JSON pointers; read() decodes
 * those slots, stops at the first error and returns a Job. The Job holds only a small copy of the
 * primary picture, the output size and the prompt, which is all result() works from. png() then
 * encodes that image for sending.
 */
#include "task_pictures.h"

#include "core/json.h"
#include "sd_pictures.h"

#include <QBuffer>
#include <QHash>
#include <QImageWriter>

#include <cmath>

namespace {

const QString unitA = QStringLiteral("/alwayson_scripts/controlnet/args/0");
const QString unitB = QStringLiteral("/alwayson_scripts/controlnet/args/1");

// A slot named as `primary` must also be listed as required or optional, since read() picks it out
// while decoding those lists.
struct Slots {
    QStringList required;
    QStringList optional;   // null or missing is fine; text is decoded
    QString primary;        // the picture the result is made from ("" for none)
};

// Adding a type here is not enough: taskTypes() must name it too, because
// PrivateTaskDouble::submit() checks that list before it calls read().
const QHash<QString, Slots> &slotTable()
{
    static const QHash<QString, Slots> table{
        {QStringLiteral("pixvane_txt2img"), {{}, {}, {}}},
        {QStringLiteral("pixvane_inpaint"), {{QStringLiteral("/init_images/0")}, {QStringLiteral("/mask")}, QStringLiteral("/init_images/0")}},
        {QStringLiteral("pixvane_outpainting"),
         {{unitB + QStringLiteral("/input_image"), unitA + QStringLiteral("/input_image"), unitA + QStringLiteral("/mask")},
          {},
          unitA + QStringLiteral("/input_image")}},
        {QStringLiteral("pixvane_sketch"), {{unitA + QStringLiteral("/input_image")}, {}, unitA + QStringLiteral("/input_image")}},
        {QStringLiteral("pixvane_upscale"), {{QStringLiteral("/image")}, {}, QStringLiteral("/image")}},
        {QStringLiteral("pixvane_style"),
         {{unitB + QStringLiteral("/input_image"), unitA + QStringLiteral("/input_image")}, {}, unitB + QStringLiteral("/input_image")}},
    };
    return table;
}

// The value at a JSON pointer, or null when any step is missing or of another kind.
const Json *at(const Json &root, const QString &pointer)
{
    // Goes down one step at a time. For "/alwayson_scripts/controlnet/args/0" it looks up three
    // keys, then takes element 0 of the array. The "~" escapes of JSON pointers are not decoded,
    // so the table must use plain keys.
    const Json *node = &root;
    for (const QString &step : pointer.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        bool isIndex = false;
        const uint index = step.toUInt(&isIndex);
        // A number is an index only inside an array; in an object it is looked up as a key. The
        // bound is tested first because operator[] on a const array does not check it.
        if (node->is_array() && isIndex) {
            if (index >= node->size())
                return nullptr;
            node = &(*node)[index];
        } else if (node->is_object()) {
            const auto found = node->find(step.toStdString());
            if (found == node->end())
                return nullptr;
            node = &*found;
        } else {
            return nullptr;
        }
    }
    return node;
}

ServiceError refusal(const std::string &text)
{
    return ServiceError::http(400, text);
}

std::optional<int> side(const Json &descriptor, const char *key)
{
    const auto found = descriptor.find(key);
    // Only JSON integers pass: 512.0 and "512" are both refused.
    if (found == descriptor.end() || !found->is_number_integer())
        return std::nullopt;
    // Compared as long long before narrowing; as an int, 4294967808 could wrap to 512 and be
    // accepted.
    const long long value = found->get<long long>();
    if (value < 1 || value > SdPictures::maxSide)
        return std::nullopt;
    return int(value);
}

} // namespace

QStringList TaskPictures::taskTypes()
{
    return {QStringLiteral("pixvane_txt2img"), QStringLiteral("pixvane_inpaint"), QStringLiteral("pixvane_outpainting"),
            QStringLiteral("pixvane_sketch"),  QStringLiteral("pixvane_upscale"), QStringLiteral("pixvane_style")};
}

QStringList TaskPictures::pictureSlots(const QString &taskType)
{
    // An unknown type yields a default Slots and thus an empty list.
    const Slots found = slotTable().value(taskType);
    return found.required + found.optional;
}

// Callers must look at job.error first: when it is set, the other fields may be only partly
// filled.
TaskPictures::Job TaskPictures::read(const QString &taskType, const Json &descriptor)
{
    Job job;
    const auto kind = slotTable().constFind(taskType);
    if (kind == slotTable().constEnd()) {
        job.error = refusal("unknown task type " + taskType.toStdString());
        return job;
    }
    job.upscale = taskType == QLatin1String("pixvane_upscale");
    QSize inputSize;
    const auto decodeSlot = [&](const QString &pointer, bool required) {
        const Json *value = at(descriptor, pointer);
        // Missing, null and empty text all count as no picture, which is an error only for a
        // required slot. Any other value goes to the decoder, even from an optional slot, so a
        // broken mask still fails the task.
        if (!value || value->is_null() || (value->is_string() && value->get_ref<const std::string &>().empty())) {
            if (required)
                job.error = refusal("missing picture " + pointer.toStdString());
            return;
        }
        SdPictures::Decoded decoded = SdPictures::decode(*value);
        if (decoded.error) {
            job.error = decoded.error;
            // The slot is added only to a detail that has text. An empty detail stays empty, so
            // the caller can still fall back to `errors`.
            job.error->detail += job.error->detail.empty() ? "" : ": " + pointer.toStdString();
            return;
        }
        if (pointer == kind->primary) {
            // The full size is kept apart because the stored copy is fitted into 96 x 96: a 1920 x
            // 1080 input becomes 96 x 54, useless for working out the upscaled size.
            inputSize = decoded.image.size();
            job.input = decoded.image.scaled(QSize(96, 96), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
    };
    for (const QString &pointer : kind->required) {
        decodeSlot(pointer, true);
        if (job.error)
            return job;
    }
    for (const QString &pointer : kind->optional) {
        decodeSlot(pointer, false);
        if (job.error)
            return job;
    }

    if (job.upscale) {
        const auto factor = descriptor.find("upscaling_resize");
        // A missing or non-numeric factor becomes 0, which the range check below refuses along
        // with real values out of range.
        const double scale = factor != descriptor.end() && factor->is_number() ? factor->get<double>() : 0;
        if (!(scale >= 1 && scale <= 8)) {
            job.error = refusal("upscaling_resize must be a number from 1 to 8");
            return job;
        }
        // Each side is rounded on its own, halves upwards: 513 x 400 at 1.5 gives 770 x 600. The
        // limit applies to the result, so a side of 4096 may double but 4097 may not.
        job.size = QSize(int(std::lround(inputSize.width() * scale)), int(std::lround(inputSize.height() * scale)));
        if (job.size.width() > SdPictures::maxSide || job.size.height() > SdPictures::maxSide)
            job.error = refusal("the upscaled picture would be larger than 8192 pixels");
        return job;
    }
    const std::optional<int> width = side(descriptor, "width");
    const std::optional<int> height = side(descriptor, "height");
    if (!width || !height) {
        job.error = refusal("width and height must be integers from 1 to 8192");
        return job;
    }
    job.size = QSize(*width, *height);
    const auto prompt = descriptor.find("prompt");
    // The prompt is optional: without a text value it stays empty and the task is still accepted.
    if (prompt != descriptor.end() && prompt->is_string())
        job.prompt = prompt->get<std::string>();
    return job;
}

QImage TaskPictures::result(const Job &job)
{
    if (job.upscale) {
        // A larger copy of the input, softened as a real upscaler would not: the result shows
        // both that it came from the input and that it was made here.
        return SdPictures::generate(job.size, {}, 0, job.input, 0.9);
    }
    // A task type without a primary picture leaves job.input null, and the weight passed with it
    // is then 0.
    return SdPictures::generate(job.size, job.prompt, 0, job.input, job.input.isNull() ? 0 : 0.45);
}

// PNG is lossless, so the quality set here trades file size against speed and leaves the pixels
// unchanged.
QByteArray TaskPictures::png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // Qt turns quality 80 into zlib level 1: big pictures stay quick to make.
    writer.setQuality(80);
    writer.write(image);
    return bytes;
}
