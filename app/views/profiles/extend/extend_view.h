#pragma once

// The extend view of a file or subscription profile: the mode header, then
// the standard content (added rules, the MATCH target, the row to the
// global rules switched off here) or the script content. It watches its
// parts through its content adapters and turns their intents into
// `ExtendAction` calls and the rule routes; every change is stored at once,
// and leaving the view asks for the profile to be applied again.
//
//   navigator.pushRoute(std::make_unique<CommonDesktopRoute>(makeScreen<ExtendView>(profile.id)));

#include "app/shell/screen.h"
#include "app/views/profiles/extend/extend_content.h"

#include <QCoroTask>
#include <QPointer>

#include <memory>
#include <optional>

class CommonScaffold;
class QVBoxLayout;
class ScrollView;
class SetupAction;

namespace extendview {

class ExtendTitle;
class ScriptContent;
class StandardContent;

class ExtendView : public Screen
{
public:
    explicit ExtendView(qint64 profileId, QWidget *parent = nullptr);
    ~ExtendView() override;

    [[nodiscard]] qint64 profileId() const { return _profileId; }
    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }
    [[nodiscard]] ScrollView *scrollView() const { return _scroll; }
    [[nodiscard]] ExtendTitle *title() const { return _title; }
    // The content shown now; null when the other mode is shown.
    [[nodiscard]] StandardContent *standardContent() const;
    [[nodiscard]] ScriptContent *scriptContent() const;

protected:
    void leaving() override;

private:
    // Shows the content of the mode, made afresh when the mode changes.
    void showMode(ExtendType type);
    void showContent(cells::Ref &ref);
    [[nodiscard]] StandardContent *makeStandardContent();
    [[nodiscard]] ScriptContent *makeScriptContent();

    [[nodiscard]] QCoro::Task<> editRule(std::optional<Rule> rule);
    [[nodiscard]] QCoro::Task<> addPresets();
    [[nodiscard]] QCoro::Task<> confirmRemove();
    [[nodiscard]] QCoro::Task<> selectMatchTarget();
    void openGlobalRules();

    qint64 _profileId;
    std::shared_ptr<SetupAction> _setup;
    CommonScaffold *_scaffold;
    ScrollView *_scroll;
    QWidget *_body;
    ExtendTitle *_title;
    QVBoxLayout *_contentHost;
    QPointer<QWidget> _content;
    std::optional<ExtendType> _shown;
};

// Pushes the extend view of a profile on the navigator of `context`; ends
// when it is closed.
QCoro::Task<> showExtendView(QWidget *context, qint64 profileId);

} // namespace extendview
