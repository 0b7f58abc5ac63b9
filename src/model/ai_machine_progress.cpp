/*
 * Converts a generation machine's answer to and from JSON, turning each image entry into text
 * whatever its JSON type.
 */
#include "model/ai_machine_progress.h"

#include "core/json.h"
#include "core/safe_convert.h"
#include "model/typed_json.h"

AIMachineProgress AIMachineProgress::fromJson(const Json &map)
{
    TypedJson::requireObject(map, "AIMachineProgress");
    AIMachineProgress p;
    p.taskId = TypedJson::text(map, "task_id");
    // When optionalList yields nothing, the loop is skipped and images stays empty.
    if (const std::optional<Json> images = TypedJson::optionalList(map, "images")) {
        for (const Json &image : *images) {
            // Each element is taken in its text form, whatever the machine sent.
            if (image.is_null())
                p.images.append(QStringLiteral("null"));
            else if (image.is_structured())
                p.images.append(QString::fromStdString(image.dump()));
            else
                p.images.append(SafeConvert::toString(image));
        }
    }
    p.progress = TypedJson::integer(map, "progress");
    return p;
}

// Images are written back as JSON strings, so an element that was not a string does not regain its
// type: a null read earlier comes out as the text "null".
Json AIMachineProgress::toJson() const
{
    Json images = Json::array();
    for (const QString &image : this->images)
        images.push_back(image.toStdString());
    return Json{{"task_id", taskId.toStdString()}, {"images", images}, {"progress", progress}};
}
