#pragma once

// The extend view of a file or subscription profile: the mode header, then
// the standard content (added rules, the MATCH target, the global rules
// switched off here) or the script content. Every change is stored at
// once; closing the view asks for the profile to be applied again.
//
//   navigator.pushRoute(std::make_unique<CommonDesktopRoute>(new ExtendView(profile.id)));

#include "app/pages/screen.h"
#include "app/views/profiles/extend/extend_content.h"
#include "app/views/profiles/extend/extend_rule_views.h"

#include <QCoroTask>
#include <QPointer>

#include <memory>

class Button;
class CommonCard;
class CommonScaffold;
class CommonRadio;
class MoreActionButton;
class QVBoxLayout;
class RowText;
class ScrollView;
class SetupAction;
class SuperSliverReorderableList;

namespace extendview {

// The mode header: "Extend mode", the two mode cards, the description.
class ExtendTitle : public Screen
{
public:
    explicit ExtendTitle(QWidget *parent);

    [[nodiscard]] const TitleContent &content() const { return _content; }
    [[nodiscard]] CommonCard *card(ExtendType type) const;

private:
    qint64 _profileId;
    TitleContent _content;
    CommonCard *_standard;
    CommonCard *_script;
    RowText *_description;
};

// The MATCH-target row and its sheet.
class MatchTargetItem : public Screen
{
public:
    explicit MatchTargetItem(QWidget *parent);

    [[nodiscard]] const MatchTargetContent &content() const { return _content; }
    [[nodiscard]] MoreActionButton *button() const { return _button; }
    // Opens the target sheet and stores what it answers.
    void select();

private:
    [[nodiscard]] QCoro::Task<> handleSelect();

    qint64 _profileId;
    MatchTargetContent _content;
    RowText *_text;
    MoreActionButton *_button;
};

// Added rules in front of the profile's own, the MATCH target and the
// row to the global rules; its selection is its own.
class StandardContent : public Screen
{
public:
    explicit StandardContent(QWidget *parent);
    ~StandardContent() override;

    [[nodiscard]] const AddedRulesContent &content() const { return _content; }
    [[nodiscard]] const QString &selectionKey() const { return _selectionKey; }
    // The header's buttons in order.
    [[nodiscard]] QList<Button *> headerButtons() const;
    [[nodiscard]] Button *headerButton(HeaderAction action) const;
    [[nodiscard]] SuperSliverReorderableList *list() const { return _list; }
    [[nodiscard]] RuleRow *row(int index) const;
    [[nodiscard]] MatchTargetItem *matchTarget() const { return _matchTarget; }
    [[nodiscard]] MoreActionButton *globalRulesButton() const { return _globalRules; }

    void add();
    void edit(qint64 ruleId);
    void quickActions();
    void selectAll();
    void remove();
    void toggle(qint64 ruleId);
    void tap(qint64 ruleId);
    // Back: clears a selection and answers false, else true.
    [[nodiscard]] bool handleBack();
    void openGlobalRules();

private:
    [[nodiscard]] QCoro::Task<> editRule(std::optional<Rule> rule);
    [[nodiscard]] QCoro::Task<> addPresets();
    [[nodiscard]] QCoro::Task<> confirmRemove();
    void setSelection(QSet<QString> selection);
    void refresh(const QList<Rule> &rules, const QSet<QString> &selection);
    void rebuildHeader();
    [[nodiscard]] QWidget *buildRow(int index);

    qint64 _profileId;
    QString _selectionKey;
    QList<Rule> _rules;
    AddedRulesContent _content;
    QWidget *_headerActions;
    QList<Button *> _buttons;
    QList<HeaderAction> _shownActions;
    SuperSliverReorderableList *_list;
    MatchTargetItem *_matchTarget;
    MoreActionButton *_globalRules;
    // Keeps the selection cell alive while the content lives.
    cells::Subscription _selectionAlive;
};

// The stored scripts as radio rows, and the row to the scripts page.
class ScriptContent : public Screen
{
public:
    explicit ScriptContent(QWidget *parent);

    [[nodiscard]] const QList<ScriptOptionContent> &options() const { return _options; }
    [[nodiscard]] QWidget *section() const { return _section; }
    [[nodiscard]] QList<CommonRadio *> radios() const;
    [[nodiscard]] MoreActionButton *scriptsButton() const { return _scripts; }
    void tap(qint64 scriptId);

private:
    void rebuild(const QList<ScriptOptionContent> &options);

    qint64 _profileId;
    QList<ScriptOptionContent> _options;
    QVBoxLayout *_sectionHost;
    QPointer<QWidget> _section;
    // In the order of the rows.
    QList<QPointer<CommonRadio>> _radios;
    MoreActionButton *_scripts = nullptr;
};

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

private:
    void showMode(ExtendType type);

    qint64 _profileId;
    std::shared_ptr<SetupAction> _setup;
    CommonScaffold *_scaffold;
    ScrollView *_scroll;
    ExtendTitle *_title;
    QVBoxLayout *_contentHost;
    QPointer<Screen> _content;
    std::optional<ExtendType> _shown;
    // Keeps the profile's configuration read while the view is open.
    cells::Subscription _configAlive;
};

// Pushes the extend view of a profile on the navigator of `context`; ends
// when it is closed.
QCoro::Task<> showExtendView(QWidget *context, qint64 profileId);

} // namespace extendview
