#pragma once

// Stand-ins for what the profiles action calls beyond the core: the setup
// and provider actions record their calls, the dialogs answer the age-key
// question from a queue, and the file picker hands out a prepared file.

#include "app/common/system/picker.h"
#include "app/enum/core_enums.h"
#include "app/actions/clash_providers_action.h"
#include "app/actions/setup_action.h"
#include "tests/support/recording_dialogs.h"

#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace profilesactiontest {

class RecordingSetupAction : public SetupAction
{
public:
    using SetupAction::SetupAction;

    void applyProfileDebounce(ApplyProfileDebounceOptions) override { ++debouncedApplies; }
    QCoro::Task<bool> setRunning(bool running, SetRunningOptions) override
    {
        runRequests.append(running);
        co_return true;
    }

    int debouncedApplies = 0;
    QList<bool> runRequests;
};

struct ReferencedApply
{
    ProviderKind kind = ProviderKind::proxy;
    QSet<QString> labels;
    bool force = false;

    friend bool operator==(const ReferencedApply &, const ReferencedApply &) = default;
};

class RecordingClashProvidersAction : public ClashProvidersAction
{
public:
    using ClashProvidersAction::ClashProvidersAction;

    QCoro::Task<> applyIfReferenced(ProviderKind kind, QSet<QString> labels, bool force) override
    {
        applies.append({kind, std::move(labels), force});
        co_return;
    }

    QList<ReferencedApply> applies;
};

// Recording dialogs whose age-key input answers with the next of
// `ageKeyAnswers` (none when they are used up).
class AgeKeyDialogs : public RecordingDialogs
{
public:
    QCoro::Task<std::optional<QString>> showAgeSecretKeyInput() override
    {
        ++ageKeyQuestions;
        std::optional<QString> answer;
        if (!ageKeyAnswers.isEmpty())
            answer = ageKeyAnswers.takeFirst();
        co_return answer;
    }

    QList<std::optional<QString>> ageKeyAnswers;
    int ageKeyQuestions = 0;
};

// Picks the file or image set here; none when nothing is set.
class PreparedPicker : public FilePickerService
{
public:
    QCoro::Task<std::optional<PickedFile>> pickFile() override { co_return file; }
    QCoro::Task<std::optional<QString>> saveFile(QString, QByteArray, QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> pickImage() override { co_return image; }

    std::optional<PickedFile> file;
    std::optional<QString> image;
};

} // namespace profilesactiontest
