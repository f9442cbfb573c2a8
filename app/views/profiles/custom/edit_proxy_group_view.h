#pragma once

// The form of one proxy group of a custom profile, the root page of its
// nested form sheet: the issue banner pinned at the top; General (name,
// type, icon); the members; Options (a row per added setting, then "Add
// setting"); and Delete for a stored group. Every control writes the
// sheet's working copy through ProxyGroupFormAction; only Save and Delete
// reach the stored groups. Opened through the route table
// (`customProfile.proxyGroupForm`).

#include "app/views/profiles/custom/group_form_content.h"
#include "app/views/profiles/custom/group_filter_check.h"

#include "app/shell/screen.h"

#include <QCoroTask>
#include <QPointer>

#include <map>
#include <memory>

struct AnimatedEntry;
class AnimatedSection;
class CommonScaffold;
class CommonToggle;
class CustomIssueButton;
class FormRow;
class InlineTextField;
class ProxyGroupMembersSliver;
class QVBoxLayout;
struct Routes;
class ScrollController;
class ScrollView;
class SliverCustomIssuesBanner;
class TooltipText;

class EditProxyGroupView : public Screen
{
public:
    EditProxyGroupView(QWidget *parent, ScrollController *controller = nullptr);
    ~EditProxyGroupView() override;

    [[nodiscard]] bool isNew() const { return _isNew; }
    [[nodiscard]] const GroupOptionSet &shown() const { return _shown; }
    [[nodiscard]] const CustomIssues &visibleIssues() const { return _visible; }
    [[nodiscard]] bool isSaving() const { return _saving; }
    [[nodiscard]] int listKey() const { return _listKey; }
    [[nodiscard]] const GroupFilterCheck &filterCheck() const { return *_filterCheck; }

    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }
    [[nodiscard]] SliverCustomIssuesBanner *banner() const { return _banner; }
    [[nodiscard]] ScrollView *scrollView() const { return _scroll; }
    [[nodiscard]] FormRow *nameRow() const;
    [[nodiscard]] InlineTextField *nameField() const;
    [[nodiscard]] FormRow *typeRow() const;
    [[nodiscard]] FormRow *iconRow() const;
    [[nodiscard]] ProxyGroupMembersSliver *members() const { return _members; }
    [[nodiscard]] AnimatedSection *optionsSection() const;
    // The "Add setting" row while something is left to add.
    [[nodiscard]] FormRow *addRow() const;
    // The Delete row of a stored group.
    [[nodiscard]] FormRow *deleteRow() const;
    // The row of an option while it is built (leaving rows included).
    [[nodiscard]] FormRow *optionRow(GroupOption option) const;
    [[nodiscard]] InlineTextField *optionField(GroupOption option) const;
    [[nodiscard]] CommonToggle *optionSwitch(GroupOption option) const;
    [[nodiscard]] TooltipText *optionText(GroupOption option) const;
    [[nodiscard]] CustomIssueButton *optionTip(GroupOption option) const;
    // The options shown as rows now, in order.
    [[nodiscard]] const QList<GroupOption> &optionRows() const { return _rowOptions; }
    [[nodiscard]] const QList<GroupOption> &addable() const { return _addable; }
    // How often a row took new content: "name", "type", "icon", or keyOf(option).
    [[nodiscard]] int buildsOf(const QString &row) const { return _builds.value(row); }
    [[nodiscard]] int bannerBuilds() const { return _bannerBuilds; }

    // The intents of the page, as its controls call them.
    QCoro::Task<> save();
    QCoro::Task<> quickEdit();
    QCoro::Task<> deleteGroup();
    QCoro::Task<> pickType();
    QCoro::Task<> pickIcon();
    QCoro::Task<> pickOption(GroupOption option);
    QCoro::Task<> addOptions();
    void addOption(GroupOption option);
    void removeOption(GroupOption option);
    void toggleOption(GroupOption option);

private:
    struct OptionRow
    {
        QPointer<FormRow> row;
        QPointer<TooltipText> text;
        QPointer<CommonToggle> toggle;
        QPointer<InlineTextField> field;
        QPointer<CustomIssueButton> tip;
    };

    void lookChanged() override;
    void buildGeneral();
    [[nodiscard]] QList<AnimatedEntry> optionEntries();
    void buildOptions();
    [[nodiscard]] QWidget *buildAction();
    void placeOptions();
    [[nodiscard]] FormRow *makeOptionRow(GroupOption option);
    void showOption(GroupOption option, const OptionValue &value);
    void showIcon();
    void refreshIssues();
    void counted(const QString &row);
    static QCoro::Task<> applyQuickEdit(QPointer<EditProxyGroupView> self, QString text);

    qint64 _profileId = -1;
    bool _isNew = false;
    GroupOptionSet _shown;
    // The last value of each removed option, shown while its row leaves.
    std::map<GroupOption, OptionValue> _removing;
    int _listKey = 0;
    bool _saveAttempted = false;
    bool _saving = false;
    bool _hasData = false;
    std::unique_ptr<GroupFilterCheck> _filterCheck;

    // What the parts last handed over.
    QString _name;
    GroupType _type = GroupType::Selector;
    std::optional<LoadBalanceStrategy> _strategy;
    std::optional<QString> _icon;
    std::map<GroupOption, OptionValue> _values;
    CustomIssues _groupIssues;
    CustomIssues _visible;
    QList<GroupOption> _rowOptions;
    QList<GroupOption> _addable;
    QHash<QString, int> _builds;
    int _bannerBuilds = 0;

    CommonScaffold *_scaffold = nullptr;
    SliverCustomIssuesBanner *_banner = nullptr;
    ScrollView *_scroll = nullptr;
    QVBoxLayout *_generalHost = nullptr;
    QVBoxLayout *_optionsHost = nullptr;
    QWidget *_general = nullptr;
    QPointer<FormRow> _nameRow;
    QPointer<InlineTextField> _nameField;
    QPointer<FormRow> _typeRow;
    QPointer<TooltipText> _typeText;
    QPointer<FormRow> _iconRow;
    ProxyGroupMembersSliver *_members = nullptr;
    QPointer<AnimatedSection> _options;
    QPointer<FormRow> _addRow;
    QPointer<FormRow> _deleteRow;
    std::map<GroupOption, OptionRow> _optionRowParts;
};

// Fills `customProfile.proxyGroupForm`: the form in a nested form sheet
// over the group, or a new Selector group.
void fillProxyGroupFormRoute(Routes &table);
