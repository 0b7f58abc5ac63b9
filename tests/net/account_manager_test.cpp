/*
 * Checks what the account manager keeps after a login and where. Tokens go to the secret store and
 * the rest of the login data to the preferences, with the token fields blanked; the getters bring
 * the two together again. Requests are answered by the fixture's backend double, and drive() runs
 * the asynchronous calls to their end. A second AccountManager over the same stored data plays
 * another window. The closing tests cover the forbidden word list: its download, its file and
 * version, and the check of texts against it.
 */
#include "net_fixture.h"

#include "core/app_paths.h"
#include "core/constants.h"
#include "core/sp.h"
#include "core/sp_keys.h"
#include "core/string_extensions.h"
#include "net/account_manager.h"
#include "net/assets_manager.h"
#include "net/auth_apis.h"
#include "net/index_apis.h"
#include "net/file_secret_store.h"
#include "net/netx_manager.h"

#include <QDir>
#include <QFile>

namespace {

QString pref(const char *key)
{
    return SP::getString(QString::fromLatin1(key));
}

Json prefJson(const char *key)
{
    return Json::parse(pref(key).toStdString());
}

// Reads the file directly instead of through SP, so a search covers whatever is in it and not just
// the keys a test thinks of.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Adds the steps for logging in and loading words to NetFixture, from which the backend, the
// clock, the secret store and the account under test come.
class AccountManagerTest : public NetFixture {
protected:
    // Takes the same two steps as a login: the request through AuthApis, then setLoginData, which
    // stores the answer. Tests that call this therefore start with filled preferences and secrets.
    LoginEntity logIn()
    {
        const BaseResponse<LoginEntity> answer =
            drive(AuthApis(netx).accountLogin(BackendDouble::demoUser().account, BackendDouble::demoUser().password));
        EXPECT_TRUE(answer.isDataOK());
        account->setLoginData(answer.data);
        return *answer.data;
    }

    QString forbiddenPath() const
    {
        return assets->usrPath() + QStringLiteral("/forbidden.txt");
    }

    // Waits for the list itself and not just for the load to end, so callers can dereference
    // forbiddenWords() afterwards.
    void loadWords()
    {
        drive(account->loadMinGanCiKu(IndexApis(netx)));
        driveUntil([this] { return account->forbiddenWords().has_value(); }, 0);
        ASSERT_TRUE(account->forbiddenWords().has_value());
    }
};

TEST_F(AccountManagerTest, loginKeepsTheTokensOutOfThePreferences)
{
    const BackendDouble::User user = BackendDouble::demoUser();
    QList<MixType> told;
    // Registered before the login, so that the types it hands over are caught.
    account->setMixTypeListener([&](const QList<MixType> &types) { told = types; });

    const LoginEntity entity = logIn();

    EXPECT_EQ(account->getToken(), user.token);
    EXPECT_EQ(netxManager->commonParams()["token"], user.token.toStdString());
    ASSERT_EQ(told.size(), 3);
    EXPECT_EQ(told[0].name, QStringLiteral("油画"));
    EXPECT_EQ(told[2].name, QStringLiteral("赛博朋克风"));

    const Json stored = prefJson(SpKeys::loginEntity);
    // The token keys stay in place with empty values instead of being left out.
    EXPECT_EQ(stored["userInfo"]["token"], "");
    EXPECT_EQ(stored["qiniu_token"]["token"], "");
    EXPECT_EQ(stored["userInfo"]["uuid"], user.uuid.toStdString());
    EXPECT_EQ(stored["qiniu_token"]["domain"], entity.qiniuToken.domain.toStdString());
    EXPECT_EQ(prefJson(SpKeys::keyUserInfo).dump(),
              Json({{"token", ""}, {"uuid", user.uuid.toStdString()}, {"create_time", user.createTime}}).dump());

    // Blank fields do not rule out a copy of a token under some other key, so the whole file is
    // searched for both tokens.
    const QByteArray preferences = fileBytes(AppPaths::preferencesFile());
    EXPECT_FALSE(preferences.contains(user.token.toUtf8()));
    EXPECT_FALSE(preferences.contains(backend->cdnToken().toUtf8()));
    EXPECT_EQ(secrets->read(QString::fromLatin1(SecretStore::loginTokenKey)), user.token);
    EXPECT_EQ(secrets->read(QString::fromLatin1(SecretStore::cdnTokenKey)), backend->cdnToken());
    // Reading and writing for the owner and nothing for group or others. Qt reports the rights of
    // the current user separately, hence the two User flags beside the Owner flags.
    EXPECT_EQ(QFile(secrets->path()).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                        | QFileDevice::ReadUser | QFileDevice::WriteUser);

    // The held data points the private engine at the local engine; the stored copy keeps the
    // backend's group.
    EXPECT_EQ(account->data()->groupConfig.host, QStringLiteral("http://127.0.0.1:1/local-engine"));
    EXPECT_EQ(account->data()->groupConfig.name, QStringLiteral("局域引擎"));
    EXPECT_EQ(Constants::privateHost, QStringLiteral("http://127.0.0.1:1/local-engine"));
    EXPECT_EQ(stored["group_config"]["host"], "http://10.0.0.5:8001");
}

TEST_F(AccountManagerTest, aToolWindowReadsWhatTheMainWindowStored)
{
    const LoginEntity entity = logIn();
    // Gets no setLoginData and has a secret store object of its own, so its answers have to come
    // from what the login left in storage.
    AccountManager toolWindow(std::make_shared<FileSecretStore>(), assets);

    EXPECT_EQ(toolWindow.getToken(), entity.userInfo.token);
    EXPECT_EQ(toolWindow.getUUID(), entity.userInfo.uuid);
    const QiniuToken cdnAccess = toolWindow.getQiniuToken();
    EXPECT_EQ(cdnAccess.domain, entity.qiniuToken.domain);
    EXPECT_EQ(cdnAccess.token, backend->cdnToken());
    EXPECT_EQ(toolWindow.getBaseInfo().toJson(), entity.baseInfo.toJson());
    EXPECT_EQ(toolWindow.getExtPath(), entity.baseInfo.downloadExtUrl.windows.value());
    EXPECT_EQ(toolWindow.getWebHost(), Constants::webUrl());
    // Unlike the values above, the styles and prompt types are not restored from storage and stay
    // empty in a manager that was given no login data.
    EXPECT_TRUE(toolWindow.getMixStyleList().isEmpty());
    EXPECT_TRUE(toolWindow.getPromptType().isEmpty());
}

// The web site every page of the site is under: the login data's, else the built-in one, also
// when the login data names none.
TEST_F(AccountManagerTest, theWebHostIsTheLoginDatasSite_orTheBuiltInOneWhereItNamesNone)
{
    struct Case {
        const char *label;
        QString webUrl;
        QString host;
    };
    const Case cases[] = {
        {"named", QStringLiteral("https://www.pixvane.test"), QStringLiteral("https://www.pixvane.test")},
        {"empty", QString(), Constants::webUrl()},
        {"blank", QStringLiteral("  "), Constants::webUrl()},
    };
    // Checked before the loop, while the manager has no login data; from then on each round
    // replaces the data of the one before.
    EXPECT_EQ(account->getWebHost(), Constants::webUrl());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        LoginEntity login;
        login.baseInfo.webUrl = c.webUrl;
        account->setLoginData(login);
        EXPECT_EQ(account->getWebHost(), c.host);
    }
}

// Nothing stored and an empty object are different cases. With nothing stored, getQiniuToken
// throws because there is no JSON to decode, while "{}" gives a default token. The other getters
// answer with empty or default values instead of throwing.
TEST_F(AccountManagerTest, withoutStoredLoginDataTheGettersFallBack)
{
    EXPECT_FALSE(account->getToken().has_value());
    EXPECT_EQ(account->getUUID(), QString());
    EXPECT_EQ(account->getExtPath(), QString());
    EXPECT_EQ(account->getBaseInfo().toJson(), BaseInfo{}.toJson());
    EXPECT_THROW(account->getQiniuToken(), JsonDecodeError);

    SP::set(QString::fromLatin1(SpKeys::loginEntity), "{}");
    EXPECT_EQ(account->getQiniuToken().toJson(), QiniuToken{}.toJson());
    EXPECT_EQ(account->getExtPath(), QString());
}

// Looks for the token in memory, in the common request parameters, in the secret store and in the
// preferences. The new manager at the end shows that no copy is left for a later reader to pick
// up.
TEST_F(AccountManagerTest, signOutForgetsTheTokenEverywhere)
{
    logIn();
    account->signOut();

    EXPECT_FALSE(account->getToken().has_value());
    EXPECT_FALSE(account->data().has_value());
    EXPECT_EQ(netxManager->commonParams()["token"], "");
    EXPECT_FALSE(secrets->read(QString::fromLatin1(SecretStore::loginTokenKey)).has_value());
    EXPECT_FALSE(secrets->read(QString::fromLatin1(SecretStore::cdnTokenKey)).has_value());
    EXPECT_EQ(pref(SpKeys::keyUserInfo), QString());
    EXPECT_FALSE(AccountManager(std::make_shared<FileSecretStore>(), assets).getToken().has_value());
}

// The move is a side effect of getUserInfo(): the token goes into the secret store and its field
// in the preferences is emptied. The caller still receives the full data, and a new manager finds
// the token in its new place.
TEST_F(AccountManagerTest, aTokenLeftInThePreferencesMovesToTheSecretStore)
{
    SP::set(QString::fromLatin1(SpKeys::keyUserInfo), R"({"token":"legacy-tok-5566","uuid":"u9","create_time":7})");

    const std::optional<LocalUserInfo> user = account->getUserInfo();

    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(user->token, QStringLiteral("legacy-tok-5566"));
    EXPECT_EQ(user->uuid, QStringLiteral("u9"));
    EXPECT_EQ(prefJson(SpKeys::keyUserInfo)["token"], "");
    EXPECT_EQ(secrets->read(QString::fromLatin1(SecretStore::loginTokenKey)), QStringLiteral("legacy-tok-5566"));
    EXPECT_EQ(AccountManager(std::make_shared<FileSecretStore>(), assets).getToken(), QStringLiteral("legacy-tok-5566"));
}

// A stored version that matches the login data's makes a load use the file without asking the
// backend. It must therefore not be stored when the download or the write failed, or the missing
// list would pass for a current one.
TEST_F(AccountManagerTest, theForbiddenVersionIsStoredOnlyWithItsList)
{
    const qint64 before = clock.nowMs() * 1000;
    struct Case {
        const char *name;
        BackendDouble::Fault fault;
        bool unwritable;          // forbidden.txt cannot be written
        QStringList words;        // the list afterwards
        bool versionStored;
    };
    const QStringList packaged{"色情", "裸体", "暴力", "血腥", "赌博", "毒品", "恐怖主义", "nsfw", "nude", "naked", "porn", "gore"};
    const Case cases[] = {
        {"refused download", BackendDouble::Fault::status500, false, packaged, false},
        {"unwritable file", BackendDouble::Fault::none, true, {"badword", "敏感词"}, false},
        {"downloaded", BackendDouble::Fault::none, false, {"badword", "敏感词"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend->setFault({}, c.fault);
        // The round before may have left a folder or a plain file at this path; the two calls
        // remove either.
        QDir(forbiddenPath()).removeRecursively();
        QFile::remove(forbiddenPath());
        // A folder of the same name makes writing the file fail, whatever rights the test runs
        // with.
        if (c.unwritable)
            QDir().mkpath(forbiddenPath());
        SP::remove(QString::fromLatin1(SpKeys::forbiddenWordVersion));
        // Gives the round a version of its own: the 1000 ms raise `online` by 1,000,000.
        clock.advance(1000);
        const qint64 online = clock.nowMs() * 1000;
        // The previous manager still holds the words of the last round, so a new one is needed to
        // see what this load yields.
        account = std::make_shared<AccountManager>(secrets, assets);

        loadWords();
        EXPECT_EQ(*account->forbiddenWords(), c.words);
        const qint64 stored = SP::get<qint64>(QString::fromLatin1(SpKeys::forbiddenWordVersion), -1);
        EXPECT_EQ(stored, c.versionStored ? online : -1);
        EXPECT_GT(online, before);
        if (c.versionStored) {
            EXPECT_EQ(StringExtensions::readFromFileAsString(forbiddenPath()), QStringLiteral("badword\n敏感词"));
        }
    }
}

TEST_F(AccountManagerTest, aCurrentListIsReadFromTheFileWithoutEmptyWords)
{
    const LoginEntity entity = logIn();
    SP::set(QString::fromLatin1(SpKeys::forbiddenWordVersion), entity.baseInfo.forbiddenWordV);
    StringExtensions::writeFile(forbiddenPath(), QStringLiteral("alpha\n\n beta\n"));
    // Drops the requests made by logging in, so those counted below belong to the load.
    server.clearRequests();

    loadWords();

    // The empty line is dropped, but the lines are not trimmed: " beta" keeps its leading blank,
    // and "beta" without it is not a listed word.
    EXPECT_EQ(*account->forbiddenWords(), (QStringList{"alpha", " beta"}));
    EXPECT_TRUE(backend->requests(QStringLiteral("api/user/getForbiddenWord")).isEmpty());
    EXPECT_FALSE(account->containsMinGan(QString()));
    EXPECT_TRUE(account->containsMinGan(QStringLiteral(" beta")));
    EXPECT_FALSE(account->containsMinGan(QStringLiteral("beta")));
}

// A segment between commas is emptied when it equals a listed word exactly, with blanks and case
// counting. In "a， beta,beta" the second segment matches " beta" and the third does not, which
// gives "a,,beta" with the full-width comma turned into a plain one. A text without a listed
// segment, such as ",a,", comes back unchanged.
TEST_F(AccountManagerTest, checkingATextEmptiesTheListedSegments)
{
    const LoginEntity entity = logIn();
    SP::set(QString::fromLatin1(SpKeys::forbiddenWordVersion), entity.baseInfo.forbiddenWordV);
    StringExtensions::writeFile(forbiddenPath(), QStringLiteral("bad\n beta"));
    loadWords();

    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("a,bad,，c"), QStringLiteral("a,,c")},
        {QStringLiteral("bad"), QString()},
        {QStringLiteral("a， beta,beta"), QStringLiteral("a,,beta")},
        {QStringLiteral("Bad, bad"), QStringLiteral("Bad, bad")},
        {QStringLiteral(",a,"), QStringLiteral(",a,")},
        {QString(), QString()},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(account->checkMinGanCi(text), expected) << text.toStdString();
}

} // namespace
