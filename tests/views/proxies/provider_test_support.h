#pragma once

// A proxies action that answers provider updates and side loads from
// tables instead of the core, and a fixture with a core home folder and
// recorded dialogs, for the providers sheet's tests.

#include "app/foundation/base/message_exception.h"
#include "app/l10n/l10n.h"
#include "app/l10n/locale.h"
#include "app/common/system/picker.h"
#include "app/actions/proxies_action.h"
#include "platform/cells/container.h"
#include "tests/support/recording_dialogs.h"

#include <QDir>
#include <QHash>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTimer>

#include <algorithm>
#include <memory>
#include <utility>

namespace providertest {

// Answers each provider from a table instead of the core: a text (empty
// for success) or a raised failure, after a turn of the event loop so that
// updates overlap.
class ScriptedProxiesAction final : public ProxiesAction
{
public:
    explicit ScriptedProxiesAction(cells::ProviderContainer &container)
        : ProxiesAction(container)
    {
    }

    QCoro::Task<QString> updateProvider(ExternalProvider provider) override
    {
        started.append(provider.name);
        ++running;
        maxRunning = std::max(maxRunning, running);
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(0);
        co_await timer;
        --running;
        if (raises.contains(provider.name))
            throw MessageException(raises.value(provider.name));
        QString answer = answers.value(provider.name);
        co_return answer;
    }

    QCoro::Task<QString> sideLoadExternalProvider(ExternalProvider provider, QString content) override
    {
        sideLoads.append({provider.name, content});
        QString answer = sideLoadAnswer;
        co_return answer;
    }

    void updateGroupsDebounce() override { ++groupReads; }

    QHash<QString, QString> answers;
    QHash<QString, QString> raises;
    QString sideLoadAnswer;
    QStringList started;
    QList<std::pair<QString, QString>> sideLoads;
    int running = 0;
    int maxRunning = 0;
    int groupReads = 0;
};

inline ExternalProvider provider(const QString &name, const QString &type = QStringLiteral("Proxy"),
                          std::optional<QString> path = std::nullopt)
{
    ExternalProvider p;
    p.name = name;
    p.type = type;
    p.path = std::move(path);
    p.vehicleType = QStringLiteral("HTTP");
    return p;
}

// Answers the open dialog with one file, or cancels when none is set.
class OnePickService final : public FilePickerService
{
public:
    QCoro::Task<std::optional<PickedFile>> pickFile() override
    {
        ++picks;
        std::optional<PickedFile> picked;
        if (path)
            picked = PickedFile{QStringLiteral("chosen.yaml"), *path};
        co_return picked;
    }
    QCoro::Task<std::optional<QString>> saveFile(QString, QByteArray, QString) override
    {
        co_return std::optional<QString>();
    }
    QCoro::Task<std::optional<QString>> pickImage() override { co_return std::optional<QString>(); }

    std::optional<QString> path;
    int picks = 0;
};

struct Fixture
{
    cells::ProviderContainer container;
    std::shared_ptr<ScriptedProxiesAction> action = std::make_shared<ScriptedProxiesAction>(container);
    DialogsRecorder dialogs;
    QTemporaryDir base;
    QString home = base.filePath(QStringLiteral("home"));

    Fixture()
    {
        AppLocalizations::load(Locale(QStringLiteral("en")));
        QDir().mkpath(home);
    }
};

} // namespace providertest
