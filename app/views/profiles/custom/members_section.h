#pragma once

// The members list of a proxy group's form, and its filter-only form in a
// proxy provider's options: a "Nodes" (or "Filters") header, one MemberRow
// per member in a list reordered by dragging, with removed rows animating
// out, and a last "Add nodes" (or "Add filters") row that opens the member
// picker in the same sheet. The section writes nothing itself: every
// change goes through the `update` of the record under edit that the host
// page hands it.
//
//   auto *members = new ProxyGroupMembersSliver(*this, groupUpdate);
//   column->add(members);

#include "app/models/clash_config/proxy_group.h"
#include "app/models/clash_config/proxy_provider_options.h"
#include "app/views/profiles/custom/members_section_content.h"

#include "platform/ui/controls/view.h"
#include "platform/ui/controls/vstack.h"

#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>

class DecorationListItem;
class EntryButton;
class EntryTransitions;
class FormRow;
class InfoMessageButton;
class ItemPositionProvider;
class ListHeader;
class Screen;
class SortHandle;
class SuperSliverReorderableList;
class TonalChip;
class TooltipText;

namespace cells {
class Ref;
} // namespace cells

// One member: the remove button, the title on one line with the kind's chip
// under it, the tip with the reason when the profile does not know the
// name, and the drag handle. Content in, the remove intent out.
class MemberRow final : public ui::View
{
public:
    MemberRow(const MemberRowContent &content, int index, std::function<void()> onRemove,
              QWidget *parent = nullptr);

    void setContent(const MemberRowContent &content);
    [[nodiscard]] const MemberRowContent &content() const { return _content; }

    [[nodiscard]] EntryButton *removeButton() const { return _remove; }
    [[nodiscard]] TooltipText *titleView() const { return _title; }
    [[nodiscard]] TonalChip *chip() const { return _chip; }
    [[nodiscard]] InfoMessageButton *tip() const { return _tip; }
    [[nodiscard]] SortHandle *handle() const { return _handle; }
    [[nodiscard]] DecorationListItem *item() const { return _item; }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void lookChanged() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void restyle();

    MemberRowContent _content;
    EntryButton *_remove;
    TooltipText *_title;
    TonalChip *_chip;
    InfoMessageButton *_tip;
    SortHandle *_handle;
    DecorationListItem *_item;
};

// What the two ready forms differ in.
struct MembersSectionHooks
{
    bool filtersOnly = false;
    std::function<MembersSectionContent(cells::Ref &, qint64 profileId)> contentOf;
    // Writes `change` of the current member list back into the record.
    std::function<void(const std::function<QList<Member>(const QList<Member> &)> &change)> write;
    // Opens the member picker over `context`.
    std::function<void(QWidget *context)> openPicker;
};

class MembersSection : public ui::VStack
{
public:
    // Adds its part to `page`'s watch; placed by the page in its column.
    MembersSection(Screen &page, MembersSectionHooks hooks, QWidget *parent = nullptr);
    ~MembersSection() override;

    // The shown entries: the members plus those still leaving.
    [[nodiscard]] const QList<Member> &entries() const { return _entries; }
    [[nodiscard]] const QList<Member> &members() const { return _members; }
    [[nodiscard]] bool isLeaving(const Member &member) const;
    [[nodiscard]] SuperSliverReorderableList *list() const { return _list; }
    [[nodiscard]] ListHeader *header() const { return _header; }
    [[nodiscard]] FormRow *addRow() const { return _addRow; }
    // The built row of `member`, else null.
    [[nodiscard]] MemberRow *rowOf(const Member &member) const;

    // The intents of the rows, as their buttons and handles report them.
    void remove(const Member &member);
    void reorder(int oldIndex, int newIndex);
    void openPicker();

protected:
    void lookChanged() override;

private:
    void setContent(const MembersSectionContent &content);
    void refresh();
    void left(const QString &key);
    [[nodiscard]] QWidget *buildRow(int index);

    MembersSectionHooks _hooks;
    QList<Member> _members;
    QList<Member> _entries;
    // Last content per member key; kept for rows that are leaving.
    QHash<QString, MemberRowContent> _rows;
    std::unique_ptr<EntryTransitions> _transitions;
    ListHeader *_header;
    SuperSliverReorderableList *_list;
    FormRow *_addRow;
    ItemPositionProvider *_addPosition;
    bool _started = false;
};

// The members of the group under edit (proxyGroupProvider).
class ProxyGroupMembersSliver final : public MembersSection
{
public:
    ProxyGroupMembersSliver(Screen &page, std::function<void(const std::function<ProxyGroup(const ProxyGroup &)> &)> update,
                            QWidget *parent = nullptr);
};

// The filters of the provider options under edit
// (proxyProviderOptionsProvider).
class ProxyProviderFiltersSliver final : public MembersSection
{
public:
    ProxyProviderFiltersSliver(
        Screen &page,
        std::function<void(const std::function<ProxyProviderOptions(const ProxyProviderOptions &)> &)> update,
        QWidget *parent = nullptr);
};
