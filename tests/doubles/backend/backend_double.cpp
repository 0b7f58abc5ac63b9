/*
 * Answers the backend's endpoints from memory, with the same state behind both path prefixes. The
 * constructor fills the word library and translations and registers the routes; each request then
 * passes through handle(), which applies a fault if one is set and otherwise takes an override or
 * the endpoint's own answer. Login hands out the token that the task and binding calls require.
 * Submitted tasks keep a timeline that is read against the clock on each taskInfo poll, and after
 * the queue the answer names the machine or reports failure.
 */
#include "backend_double.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// Routing and requests() both go through this list, so a prefix added here is served and also
// searched.
const QStringList &prefixes()
{
    static const QStringList list{QStringLiteral("/pixvane/"), QStringLiteral("/pixvane_test/")};
    return list;
}

// Refusals are told by the code inside the JSON, while the HTTP status stays 200. Code 1 is
// success, 1002 a failed or missing login, and 0 a refusal of the request's content. Without data
// the member is still present, as null.
Json envelope(int code, const QString &msg, Json data = Json())
{
    Json json = Json::object();
    json["code"] = code;
    json["msg"] = msg.toStdString();
    json["data"] = std::move(data);
    return json;
}

Json ok(Json data = Json())
{
    return envelope(1, QStringLiteral("success"), std::move(data));
}

std::string s(const QString &text)
{
    return text.toStdString();
}

// A form field as sent, or none when the form lacks it (an empty value is still a value).
std::optional<QString> field(const RecordedRequest &request, const QString &key)
{
    // When a form repeats a key, the first value counts.
    for (const auto &[name, value] : request.form()) {
        if (name == key)
            return value;
    }
    return std::nullopt;
}

// QString's own conversion accepts a leading plus and surrounding spaces, so both are ruled out
// separately. "12" and "-3" pass; "+3", " 3", an empty text and a number too large for 64 bits do
// not.
bool isInteger(const QString &text)
{
    bool ok = false;
    text.toLongLong(&ok);
    return ok && !text.contains(QLatin1Char('+')) && text.trimmed() == text;
}

Json refusedParameters()
{
    return envelope(0, QStringLiteral("参数错误"));
}

// The library the double starts with: a few categories as the real one has, one sub-category
// longer than a page so that the demo shows loading more.
struct LibraryWord {
    const char *key;
    const char *name;
};

// The id is the key into m_promptWords, so it must be unique across all categories and not just
// within its own.
struct LibrarySub {
    qint64 id;
    const char *name;
    QList<LibraryWord> words;
};

struct LibraryCategory {
    qint64 id;
    const char *name;
    QList<LibrarySub> subs;
};

// Built on the first call and shared by all doubles in the process; the constructor copies what it
// needs into its own tables.
const QList<LibraryCategory> &defaultLibrary()
{
    static const QList<LibraryCategory> library{
        {1, "人物",
         {{11, "表情",
           {{"smile", "微笑"}, {"laughing", "大笑"}, {"crying", "哭泣"}, {"angry", "生气"}, {"surprised", "惊讶"},
            {"shy", "害羞"}, {"closed eyes", "闭眼"}, {"wink", "眨眼"}}},
          {12, "发型",
           {{"long hair", "长发"}, {"short hair", "短发"}, {"ponytail", "马尾"}, {"twintails", "双马尾"},
            {"braid", "辫子"}, {"curly hair", "卷发"}}}}},
        {2, "风景",
         {{21, "自然",
           {{"landscape", "风景"}, {"mountain", "山"}, {"forest", "森林"}, {"river", "河流"}, {"sunset", "日落"},
            {"starry sky", "星空"}, {"ocean", "海洋"}, {"waterfall", "瀑布"}}},
          {22, "城市",
           {{"cityscape", "城市风光"}, {"street", "街道"}, {"skyscraper", "摩天大楼"}, {"night city", "夜景"},
            {"neon lights", "霓虹灯"}}}}},
        {3, "画质",
         {{31, "质量",
           {{"masterpiece", "杰作"}, {"best quality", "最佳质量"}, {"ultra detailed", "超精细"}, {"8k", "8K"},
            {"high resolution", "高分辨率"}, {"sharp focus", "清晰对焦"}, {"photorealistic", "照片级真实"},
            {"cinematic lighting", "电影感光照"}, {"soft lighting", "柔光"}, {"volumetric light", "体积光"},
            {"depth of field", "景深"}, {"bokeh", "焦外虚化"}, {"hdr", "高动态范围"}, {"film grain", "胶片颗粒"},
            {"vivid colors", "鲜艳色彩"}, {"pastel colors", "粉彩色调"}, {"intricate details", "复杂细节"},
            {"studio quality", "影棚品质"}, {"award winning", "获奖作品"}, {"trending", "热门"},
            {"highly detailed skin", "细腻皮肤"}, {"perfect composition", "完美构图"}, {"golden hour", "黄金时刻"},
            {"dramatic shadows", "戏剧性阴影"}}}}},
    };
    return library;
}

} // namespace

// The server becomes the QObject parent. The CDN and machine addresses are derived from the
// server's base address once, here. A clock that is passed in is not owned and must outlive the
// double; with a null pointer the double uses its own.
BackendDouble::BackendDouble(HttpDoubleServer &server, DoubleClock *clock)
    : QObject(&server)
    , m_server(server)
    , m_cdnBase(server.baseUrl() + QStringLiteral("/cdn/"))
    , m_machineBase(server.baseUrl() + QStringLiteral("/machine"))
    , m_forbiddenWords{QStringLiteral("badword"), QStringLiteral("敏感词")}
    , m_clock(clock ? clock : &m_ownClock)
{
    m_users.append(demoUser());
    m_promptTypes = Json::array();
    for (const LibraryCategory &category : defaultLibrary()) {
        Json subs = Json::array();
        for (const LibrarySub &sub : category.subs) {
            subs.push_back(Json{{"id", sub.id}, {"name", sub.name}});
            QList<Json> words;
            // Word ids are derived from the sub-category: for sub-category 11 the first word gets
            // 1101 and the eighth 1108. They stay unique across neighbouring sub-categories as
            // long as none has more than 100 words.
            qint64 id = sub.id * 100;
            for (const LibraryWord &word : sub.words) {
                words.append(Json{{"id", ++id}, {"level", 0}, {"key", word.key}, {"name", word.name}});
                // Each pair is stored in both directions, so translate needs no notion of the
                // source language.
                m_translations.insert(QString::fromUtf8(word.key), QString::fromUtf8(word.name));
                m_translations.insert(QString::fromUtf8(word.name), QString::fromUtf8(word.key));
            }
            // The sub-category's id is what promptList later receives as "tid".
            m_promptWords.insert(sub.id, words);
        }
        m_promptTypes.push_back(Json{{"id", category.id}, {"name", category.name}, {"sub", subs}});
    }
    for (const auto &[text, translation] : {std::pair{"猫", "cat"}, {"狗", "dog"}, {"一只猫", "a cat"}}) {
        m_translations.insert(QString::fromUtf8(text), QString::fromUtf8(translation));
        m_translations.insert(QString::fromUtf8(translation), QString::fromUtf8(text));
    }
    // The handler is given the endpoint without its prefix, so faults, holds, overrides and delays
    // set for an endpoint act under both prefixes. The lambda captures this, so the double must
    // stay alive while the server can still take requests.
    for (const QString &prefix : prefixes()) {
        for (const QString &endpoint : endpoints())
            server.route(prefix + endpoint,
                         [this, endpoint](const RecordedRequest &request) { return handle(endpoint, request); });
    }
}

// The names lack the prefix, and the same spelling is the key for setFault, setEnvelope, failNext,
// holdNext and requests(). A name added here also needs its branch in answerFor(), or it answers
// with the code 404 envelope.
QStringList BackendDouble::endpoints()
{
    return {QStringLiteral("api/user/login"),        QStringLiteral("api/user/bindCode"),
            QStringLiteral("api/user/checkVersion"), QStringLiteral("api/user/getForbiddenWord"),
            QStringLiteral("api/editor/mixStyleList"), QStringLiteral("api/editor/promptList"),
            QStringLiteral("api/editor/promptSearch"), QStringLiteral("api/user/translate"),
            QStringLiteral("api/aiTask/taskDel"),    QStringLiteral("api/aiTask/submit"),
            QStringLiteral("api/aiTask/taskInfo")};
}

// A name that is not in the table gives Fault::none, the same as "none", so a caller that must
// reject typing errors has to check the name itself.
BackendDouble::Fault BackendDouble::faultFromName(const QString &name)
{
    static const QHash<QString, Fault> names{
        {QStringLiteral("none"), Fault::none},
        {QStringLiteral("stall-before-headers"), Fault::stallBeforeHeaders},
        {QStringLiteral("stall-mid-body"), Fault::stallMidBody},
        {QStringLiteral("drop-mid-body"), Fault::dropMidBody},
        {QStringLiteral("404"), Fault::status404},
        {QStringLiteral("500"), Fault::status500},
        {QStringLiteral("not-json"), Fault::notJson},
        {QStringLiteral("wrong-type"), Fault::wrongType},
        {QStringLiteral("empty-body"), Fault::emptyBody},
    };
    return names.value(name, Fault::none);
}

// The constructor registers this account first, and being static the function lets a test log in
// with it without having the double at hand, as when the double runs in another process.
BackendDouble::User BackendDouble::demoUser()
{
    return User{QStringLiteral("designer@pixvane.test"), QStringLiteral("Pa55word!demo"),
                QStringLiteral("tok-4c1e8b0f9d2a7e63"), QStringLiteral("u-20481"), QStringLiteral("INV2048"),
                1700000000};
}

// An empty endpoint sets the default for all endpoints. A fault set by name takes precedence over
// it, even when it is none, so one endpoint can be kept working while the rest fail.
void BackendDouble::setFault(const QString &endpoint, Fault fault)
{
    if (endpoint.isEmpty())
        m_allFault = fault;
    else
        m_faults.insert(endpoint, fault);
}

// The override replaces only the answer's body; faults, delays and holds still apply. The
// endpoint's own code does not run, so an overridden submit creates no task.
void BackendDouble::setEnvelope(const QString &endpoint, Json envelope)
{
    m_overrides.insert(endpoint, std::move(envelope));
}

// Takes precedence over setFault until count requests have been served. A second call for the same
// endpoint replaces what is left of the first, and a count of 0 has no effect.
void BackendDouble::failNext(const QString &endpoint, int count, Fault fault)
{
    m_nextFaults.insert(endpoint, {count, fault});
}

// Holds add up and are tried in the order they were set. With an empty field name the hold fits
// any request to the endpoint; otherwise the form field must equal the value, which picks one
// request among several to the same endpoint.
void BackendDouble::holdNext(const QString &endpoint, int count, const QString &field, const QString &value)
{
    m_holds.append(Hold{endpoint, count, field, value});
}

void BackendDouble::releaseHeld()
{
    // The largest possible amount, so that the held answers go out whole and not in part.
    m_server.feedHeld(std::numeric_limits<qint64>::max());
}

// Looking up the fault also uses it up, so this must be called exactly once per request. After
// failNext with a count of 2 and status500, two calls return status500 and the third falls back to
// the endpoint's own fault or the default.
BackendDouble::Fault BackendDouble::takeFault(const QString &endpoint)
{
    const auto next = m_nextFaults.find(endpoint);
    if (next != m_nextFaults.end() && next->first > 0) {
        // Copied before the entry may be erased, since the iterator is invalid afterwards.
        const Fault fault = next->second;
        if (--next->first == 0)
            m_nextFaults.erase(next);
        return fault;
    }
    return m_faults.value(endpoint, m_allFault);
}

void BackendDouble::addUser(const User &user)
{
    m_users.append(user);
}

// Returns copies, in the order in which the server recorded the requests. The two prefixes cannot
// both match one path, so no request is listed twice.
QList<RecordedRequest> BackendDouble::requests(const QString &endpoint) const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest &request : m_server.requests()) {
        for (const QString &prefix : prefixes()) {
            if (request.path == prefix + endpoint)
                matching.append(request);
        }
    }
    return matching;
}

// The client takes its further addresses and its token from here: the CDN base, the private task
// server's host and the user's token. The word categories are sent without their words, which come
// page by page from promptList.
Json BackendDouble::loginData(const User &user) const
{
    Json data = Json::object();
    data["baseInfo"] = Json{{"version_jsx", 23},
                            {"web_url", "https://www.pixvane.test"},
                            {"jsx_list", Json::array({"ps_common.jsx", "ps_layer.jsx"})},
                            {"cmds", Json{{"getConfig", "PixvaneGetConfig()"}, {"pushImage", "PixvanePushImage()"}}},
                            {"forbidden_word_v", m_forbiddenVersion},
                            {"download_ext_url", Json{{"mac_arm", s(m_cdnBase + QStringLiteral("ext/arm.zip"))},
                                                      {"mac_intel", s(m_cdnBase + QStringLiteral("ext/intel.zip"))},
                                                      {"windows", s(m_cdnBase + QStringLiteral("ext/Pixvane.8li"))}}}};
    data["qiniu_token"] = Json{{"token", s(cdnToken())},
                               {"expired", 1900000000},
                               {"domain_base", s(m_cdnBase)},
                               {"domain_dir", "pixvane/"},
                               {"domain", s(m_cdnBase)}};
    // A fixed number, not read from m_clock, so moving the clock does not change the login answer.
    data["server_time"] = 1700000123;
    data["group_config"] = Json{{"type", "private"}, {"name", "team"}, {"host", s(m_privateHost)}};
    data["userInfo"] = Json{{"token", s(user.token)},
                            {"uuid", s(user.uuid)},
                            {"code", s(user.inviteCode)},
                            {"create_time", user.createTime}};
    data["mix_type"] = m_styles.mixTypes();
    data["font_type"] = Json::array({Json{{"name", "立体"}, {"id", 7}}});
    data["prompt_type"] = m_promptTypes;
    return data;
}

// Runs for each request on a registered route. The fault is taken first and decides whether the
// endpoint's code runs at all; delay, hold and mid-body faults are then put on the finished
// answer.
HttpDoubleServer::Answer BackendDouble::handle(const QString &endpoint, const RecordedRequest &request)
{
    const Fault fault = takeFault(endpoint);
    // The cases that return here leave the state untouched: a submit that meets status500 creates
    // no task. The mid-body faults need a real body to break off, so they fall through with none
    // and are applied at the end, after the endpoint has done its work.
    switch (fault) {
    case Fault::stallBeforeHeaders:
        return {200, "application/json", {}, HttpDoubleServer::Stall::beforeHeaders};
    case Fault::status404:
        return {404, "text/html", "<html>not found</html>"};
    case Fault::status500:
        return {500, "text/html", "<html>internal error</html>"};
    case Fault::notJson:
        return {200, "text/html", "<html><body>maintenance</body></html>"};
    case Fault::emptyBody:
        return {200, "application/json", {}};
    // The envelope is valid JSON, but its code is the string "1" where the number 1 belongs, so
    // only a client that checks the type notices.
    case Fault::wrongType:
        return {200, "application/json", R"({"code":"1","msg":"success","data":null})"};
    case Fault::stallMidBody:
    case Fault::dropMidBody:
    case Fault::none:
        break;
    }
    // State changes happen here, before the answer is held or broken off. A task is therefore
    // already queued while the answer to its submission is still waiting.
    const Json body = m_overrides.contains(endpoint) ? m_overrides.value(endpoint) : answerFor(endpoint, request);
    HttpDoubleServer::Answer answer{200, "application/json; charset=utf-8", QByteArray::fromStdString(body.dump())};
    answer.delayMs = m_delays.value(endpoint, 0);
    // A request uses up at most one hold, the first that fits, so two holds of count 1 on the same
    // endpoint catch two requests. The loop ends right after a possible erase, because the
    // iterator is no longer valid then.
    for (auto hold = m_holds.begin(); hold != m_holds.end(); ++hold) {
        if (hold->endpoint != endpoint || (!hold->field.isEmpty() && request.formValue(hold->field) != hold->value))
            continue;
        answer.stall = HttpDoubleServer::Stall::held;
        if (--hold->count == 0)
            m_holds.erase(hold);
        break;
    }
    // A mid-body fault replaces the hold on the same answer, although the hold's count has already
    // gone down.
    if (fault == Fault::stallMidBody)
        answer.stall = HttpDoubleServer::Stall::midBody;
    else if (fault == Fault::dropMidBody)
        answer.stall = HttpDoubleServer::Stall::closeMidBody;
    return answer;
}

// Picks the endpoint by its name without prefix. Every branch returns an envelope, including those
// for refused input, so handle() can always send status 200.
Json BackendDouble::answerFor(const QString &endpoint, const RecordedRequest &request)
{
    if (endpoint == QLatin1String("api/user/login"))
        return login(request);
    if (endpoint == QLatin1String("api/user/bindCode"))
        return bindCode(request);
    // The download address points into the double's own CDN unless an installer address was set.
    // The checksum is sent as it was set, without looking at any file.
    if (endpoint == QLatin1String("api/user/checkVersion"))
        return ok(Json{{"version_name", "0.5.0"},
                       {"version_value", 13},
                       {"title", "新版本"},
                       {"confirmText", "下载"},
                       {"cancelText", "取消"},
                       {"completeText", "安装"},
                       {"md5", s(m_installerMd5)},
                       {"url", s(m_installerUrl.isEmpty() ? m_cdnBase + QStringLiteral("release/Pixvane-0.5.0.exe") : m_installerUrl)},
                       {"infoCode", "修复问题"},
                       {"forceUpdate", 0},
                       {"loadData", false},
                       {"needWifi", 0},
                       {"type", 1},
                       {"homepage", 0}});
    if (endpoint == QLatin1String("api/user/getForbiddenWord")) {
        Json words = Json::array();
        for (const QString &word : std::as_const(m_forbiddenWords))
            words.push_back(s(word));
        return ok(Json{{"word", words}});
    }
    if (endpoint == QLatin1String("api/editor/mixStyleList")) {
        // The real backend names its pictures relative to the CDN's style folder and answers an
        // unknown category with an empty list.
        bool number = false;
        const qint64 tid = request.formValue(QStringLiteral("tid")).toLongLong(&number);
        // A category that is not a number is treated like an unknown one, through the id -1.
        return ok(m_styles.page(number ? tid : -1));
    }
    if (endpoint == QLatin1String("api/editor/promptList"))
        return promptList(request);
    if (endpoint == QLatin1String("api/editor/promptSearch"))
        return promptSearch(request);
    if (endpoint == QLatin1String("api/user/translate")) {
        // Both fields must be present, but the value of target_lang does not matter, because the
        // table holds both directions: "cat" gives "猫" and "猫" gives "cat". A text that is not in
        // the table comes back unchanged.
        const std::optional<QString> text = field(request, QStringLiteral("text"));
        if (!text || !field(request, QStringLiteral("target_lang")))
            return refusedParameters();
        return ok(Json{{"translate", s(m_translations.value(*text, *text))}});
    }
    if (endpoint == QLatin1String("api/aiTask/taskDel"))
        return taskDel(request);
    if (endpoint == QLatin1String("api/aiTask/submit"))
        return submit(request);
    if (endpoint == QLatin1String("api/aiTask/taskInfo"))
        return taskInfo(request);
    return envelope(404, QStringLiteral("unknown endpoint"));
}

// Type 999 logs in again with a saved token, type 1 with account and password. Any other type
// matches no user and ends with the same refusal as a wrong password.
Json BackendDouble::login(const RecordedRequest &request)
{
    const QString type = request.formValue(QStringLiteral("login_type"));
    for (const User &user : std::as_const(m_users)) {
        const bool match = type == QLatin1String("999")
            ? request.formValue(QStringLiteral("token")) == user.token
            : type == QLatin1String("1") && request.formValue(QStringLiteral("account")) == user.account
                && request.formValue(QStringLiteral("password")) == user.password;
        if (match)
            return ok(loginData(user));
    }
    return envelope(1002, type == QLatin1String("999") ? QStringLiteral("登录已过期") : QStringLiteral("账号或密码错误"));
}

// Pages count from 1. If the page size is 20, a list of 24 words gives indexes 20 to 23 on page 2.
// Page 3 would start at 40 and succeeds with an empty list, so a client can tell the end from a
// short or empty page.
Json BackendDouble::promptPage(const QList<Json> &words, const RecordedRequest &request) const
{
    const std::optional<QString> page = field(request, QStringLiteral("page"));
    if (!page || !isInteger(*page) || page->toLongLong() < 1)
        return refusedParameters();
    const qint64 first = (page->toLongLong() - 1) * m_promptPageSize;
    Json list = Json::array();
    for (qint64 i = first; i < words.size() && i < first + m_promptPageSize; ++i)
        list.push_back(words.at(i));
    return ok(Json{{"list", list}, {"page_size", m_promptPageSize}});
}

// An unknown but well-formed sub-category is not refused; its word list is empty, and so is each
// page of it.
Json BackendDouble::promptList(const RecordedRequest &request) const
{
    const std::optional<QString> tid = field(request, QStringLiteral("tid"));
    if (!tid || !isInteger(*tid))
        return refusedParameters();
    return promptPage(m_promptWords.value(tid->toLongLong()), request);
}

// Looks in both the key and the name, ignoring case, so a word is found in either language. An
// empty search text is allowed and finds every word. All matches are collected before the page is
// cut out, so pages count matches and not words.
Json BackendDouble::promptSearch(const RecordedRequest &request) const
{
    const std::optional<QString> search = field(request, QStringLiteral("search"));
    if (!search)
        return refusedParameters();
    QList<Json> found;
    for (const QList<Json> &words : m_promptWords) {
        for (const Json &word : words) {
            const QString key = QString::fromStdString(word.value("key", std::string()));
            const QString name = QString::fromStdString(word.value("name", std::string()));
            if (key.contains(*search, Qt::CaseInsensitive) || name.contains(*search, Qt::CaseInsensitive))
                found.append(word);
        }
    }
    return promptPage(found, request);
}

// The token is checked before the code, so an expired login is reported even when the code is
// wrong as well. A valid code is not used up: binding it again succeeds and adds another entry to
// m_bindings.
Json BackendDouble::bindCode(const RecordedRequest &request)
{
    const User *user = userOf(request);
    if (!user)
        return envelope(1002, QStringLiteral("登录已过期"));
    const std::optional<QString> code = field(request, QStringLiteral("code"));
    if (!code)
        return refusedParameters();
    if (!m_invitationCodes.contains(*code))
        return envelope(0, QStringLiteral("邀请码无效"));
    m_bindings.append(Binding{user->uuid, *code});
    return ok();
}

// submit() compares against these names exactly; any other type is refused before its data is
// looked at.
QStringList BackendDouble::taskTypes()
{
    return {QStringLiteral("pixvane_txt2img"), QStringLiteral("pixvane_inpaint"), QStringLiteral("pixvane_outpainting"),
            QStringLiteral("pixvane_sketch"),  QStringLiteral("pixvane_upscale"), QStringLiteral("pixvane_style")};
}

// Takes effect for tasks submitted afterwards. Each task copies both numbers into its own
// timeline, so those already waiting keep their old queue.
void BackendDouble::setQueue(int waitAhead, int secondsPerTask)
{
    m_waitAhead = waitAhead;
    m_secondsPerTask = secondsPerTask;
}

// Puts a task in the queue without the checks on token, type and descriptor, which submit() makes
// before calling it. The current outcome and queue settings are copied into the task, so they have
// to be set beforehand.
QString BackendDouble::submitTask(const QString &type, Json descriptor, const QString &userToken)
{
    CloudTask task;
    task.id = m_taskIdPrefix + QString::number(m_nextTask++);
    task.type = type;
    task.descriptor = std::move(descriptor);
    task.userToken = userToken;
    task.timeline.startMs = m_clock->nowMs();
    task.timeline.waitAhead = m_waitAhead;
    task.timeline.secondsPerTask = m_secondsPerTask;
    // The backend has no running phase of its own: once the wait is over, taskInfo either names
    // the machine or reports failure.
    task.timeline.runSeconds = 0;
    task.outcome = m_taskOutcome;
    m_tasks.insert(task.id, task);
    return task.id;
}

// Also returns tasks marked as deleted, so a test can still look at them. The pointer leads into
// m_tasks, so it should be used at once and not kept across a later submission.
const BackendDouble::CloudTask *BackendDouble::task(const QString &id) const
{
    const auto found = m_tasks.constFind(id);
    return found == m_tasks.constEnd() ? nullptr : &*found;
}

// A missing, empty or unknown token gives null. The pointer leads into m_users and may dangle
// after the next addUser().
const BackendDouble::User *BackendDouble::userOf(const RecordedRequest &request) const
{
    const std::optional<QString> token = field(request, QStringLiteral("token"));
    if (!token || token->isEmpty())
        return nullptr;
    for (const User &user : m_users) {
        if (user.token == *token)
            return &user;
    }
    return nullptr;
}

bool BackendDouble::knownToken(const RecordedRequest &request) const
{
    return userOf(request) != nullptr;
}

// The checks run from the login to the fields, the type and then the data, and the first that
// fails decides the answer. A task is created only when all have passed.
Json BackendDouble::submit(const RecordedRequest &request)
{
    if (!knownToken(request))
        return envelope(1002, QStringLiteral("登录已过期"));
    const std::optional<QString> type = field(request, QStringLiteral("type"));
    const std::optional<QString> data = field(request, QStringLiteral("data"));
    if (!type || !data)
        return refusedParameters();
    if (!taskTypes().contains(*type))
        return envelope(0, QStringLiteral("任务类型错误"));
    // By default Qt skips characters that are not base64, so damaged data would decode to
    // something; the option turns it into a refusal.
    const auto bytes = QByteArray::fromBase64Encoding(data->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes || data->isEmpty())
        return refusedParameters();
    // Text that is not JSON gives a discarded value without throwing, and that is not an object
    // either, so one test refuses both bad JSON and a JSON array or number.
    Json descriptor = Json::parse((*bytes).constBegin(), (*bytes).constEnd(), nullptr, false);
    if (!descriptor.is_object())
        return refusedParameters();
    // The token field is read without a check because knownToken() above has already required it.
    const QString id = submitTask(*type, std::move(descriptor), *field(request, QStringLiteral("token")));
    return ok(Json{{"task_id", s(id)}, {"output_name", s(id + QStringLiteral(".png"))}});
}

Json BackendDouble::taskInfo(const RecordedRequest &request)
{
    if (!knownToken(request))
        return envelope(1002, QStringLiteral("登录已过期"));
    const std::optional<QString> id = field(request, QStringLiteral("task_id"));
    if (!id)
        return refusedParameters();
    // These fields may be left out, but when sent they must be whole numbers. Their values are not
    // used for the answer.
    for (const QString key : {QStringLiteral("last_total"), QStringLiteral("last_time"), QStringLiteral("last_wait_count")}) {
        const std::optional<QString> value = field(request, key);
        if (value && !isInteger(*value))
            return refusedParameters();
    }
    const CloudTask *found = task(*id);
    if (!found || found->deleted)
        return envelope(0, QStringLiteral("任务不存在"));
    // The time is read once, so all the numbers in one answer describe the same moment.
    const qint64 now = m_clock->nowMs();
    const TaskTimeline &timeline = found->timeline;
    const bool queued = timeline.queued(now);
    // With three tasks ahead, total is 4 and progress stays 0 while the task waits. After the
    // wait, the outcome machineAssigned gives progress 1 together with the machine's address and
    // token, and every other outcome gives -1 with both left empty.
    const bool assigned = !queued && found->outcome == TaskOutcome::machineAssigned;
    Json detail{{"total", timeline.waitAhead + 1},
                {"progress", queued ? 0 : assigned ? 1 : -1},
                {"sort", timeline.waitCount(now)},
                {"time", timeline.waitSeconds(now)},
                {"output", ""},
                {"wait_count", timeline.waitCount(now)},
                {"al_api", assigned ? s(m_machineBase) : ""},
                {"al_token", assigned ? s(m_machineToken) : ""}};
    // The clock is told of the poll only after the answer was built, so a step per poll shows from
    // the next poll on. Refused polls return earlier and do not move it.
    m_clock->polled();
    return ok(std::move(detail));
}

// Needs a valid login and a task id, but does not check that the task belongs to the user.
Json BackendDouble::taskDel(const RecordedRequest &request)
{
    if (!knownToken(request))
        return envelope(1002, QStringLiteral("登录已过期"));
    const std::optional<QString> id = field(request, QStringLiteral("task_id"));
    if (!id)
        return refusedParameters();
    // Deleting a task twice, or one the backend never had, is not an error.
    const auto found = m_tasks.find(*id);
    // The task is marked and not removed: taskInfo then answers that it does not exist, while
    // task() still finds it.
    if (found != m_tasks.end())
        found->deleted = true;
    return ok();
}

#include "moc_backend_double.cpp"
