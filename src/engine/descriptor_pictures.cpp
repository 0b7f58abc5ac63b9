/*
 * Puts the pictures an operation needs into its task descriptor as base64 text.
 * DescriptorPictures::fill finds the sources in the request's parameters, starts one reading for
 * each and writes the texts into the descriptor after all have succeeded. A reading runs through
 * picture, which passes a file to the EngineFileGate and an address to fetch, a download with
 * limits on time and size. Refusals are thrown as DescriptorPictures::Error.
 */
#include "engine/descriptor_pictures.h"

#include "engine/engine_file_gate.h"
#include "engine/engine_picture_io.h"
#include "engine/task_descriptor.h"
#include "net/get_request.h"

#include <QUrl>

#include <vector>

namespace {

[[noreturn]] void refuse(const QString &reason)
{
    throw DescriptorPictures::Error(reason.toStdString());
}

bool isAddress(const QString &source)
{
    return source.startsWith(QLatin1String("http"), Qt::CaseInsensitive) || source.contains(QLatin1String("://"));
}

} // namespace

DescriptorPictures::DescriptorPictures(NetX netx, std::shared_ptr<const EngineFileGate> files)
    : m_netx(std::move(netx))
    , m_files(std::move(files))
{
}

QCoro::Task<Json> DescriptorPictures::fill(AIOperateKey operation, Json descriptor, Json params) const
{
    // Every key is checked before any picture is read, so a job that lacks one costs nothing.
    std::vector<TaskDescriptor::PictureSlot> wanted;
    std::vector<QString> sources;
    for (const TaskDescriptor::PictureSlot &slot : TaskDescriptor::pictureSlots(operation)) {
        const auto it = params.find(slot.requestKey);
        // A JSON null counts as not given: an optional slot is then skipped, a required one
        // refused. A value that is present but no string is refused for both.
        const bool given = it != params.end() && !it->is_null();
        if (!given && slot.optional)
            continue;
        if (!given || !it->is_string())
            refuse(QStringLiteral("no picture for \"%1\"").arg(QLatin1String(slot.requestKey)));
        wanted.push_back(slot);
        sources.push_back(QString::fromStdString(it->get<std::string>()));
    }
    // The pictures are read and checked side by side on worker threads; every reading is awaited,
    // also after one has failed, as a reading must not outlive this frame.
    std::vector<QCoro::Task<std::string>> readings;
    // A QCoro task starts running when it is called, so the loop below sets all readings going
    // before the first is awaited.
    readings.reserve(wanted.size());
    for (size_t i = 0; i < wanted.size(); ++i)
        readings.push_back(picture(sources[i], wanted[i].mayBeAddress));
    std::vector<std::string> read(wanted.size());
    std::optional<QString> failure;
    for (size_t i = 0; i < readings.size(); ++i) {
        try {
            read[i] = co_await readings[i];
        } catch (const std::exception &e) {
            // Keeps the first failure in slot order, whichever reading failed first in time.
            if (!failure)
                failure = QString::fromUtf8(e.what());
        }
    }
    if (failure)
        refuse(*failure);
    for (size_t i = 0; i < wanted.size(); ++i) {
        // An appended picture needs its key in the descriptor already, as at throws for a missing
        // one; the other kind creates or replaces the key.
        if (wanted[i].put == TaskDescriptor::PictureSlot::Put::append)
            descriptor.at(wanted[i].where).push_back(std::move(read[i]));
        else
            descriptor[wanted[i].where] = std::move(read[i]);
    }
    co_return descriptor;
}

QCoro::Task<std::string> DescriptorPictures::picture(QString source, bool mayBeAddress) const
{
    if (isAddress(source)) {
        if (!mayBeAddress)
            refuse(QStringLiteral("a picture address where a file belongs: ") + source);
        auto fetching = fetch(source);
        co_return co_await fetching;
    }
    // Without a gate no file is read, while addresses still work in the slots that allow them.
    if (!m_files)
        refuse(QStringLiteral("no picture file may be read"));
    auto reading = m_files->readPicture(source);
    EngineFileGate::Read read = co_await reading;
    if (!read.base64)
        refuse(read.refusal);
    co_return std::move(*read.base64);
}

QCoro::Task<std::string> DescriptorPictures::fetch(QString address) const
{
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()
        || !url.userInfo().isEmpty())
        refuse(QStringLiteral("the style picture's address is not an http or https address with a host"));
    auto request = std::make_shared<GetRequest>(address);
    request->connectTimeout = fetchTimeoutMs;
    request->sendTimeout = fetchTimeoutMs;
    request->receiveTimeout = fetchTimeoutMs;
    // Bounds the whole reply and the whole duration, in addition to the three timeouts above.
    request->maxReplyBytes = EnginePictureIO::maxFetchedBytes;
    request->overallTimeout = EnginePictureIO::fetchOverallMs;
    // The answer is a picture, not a text for the log.
    request->printLog = false;
    auto sending = m_netx.sendBytes(request, false);
    NetXResponse<QByteArray> response = co_await sending;
    // Only a 2xx status with a body is accepted; a missing status is reported as 0.
    if (!response.data || !response.code || *response.code < 200 || *response.code > 299)
        refuse(QStringLiteral("the style picture cannot be fetched (%1)").arg(response.code.value_or(0)));
    auto encoding = EnginePictureIO::pictureBase64(std::move(*response.data));
    std::optional<std::string> base64 = co_await encoding;
    if (!base64)
        refuse(QStringLiteral("the style picture is not a picture"));
    co_return std::move(*base64);
}
