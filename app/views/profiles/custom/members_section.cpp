/*
 * Draws the members of a record under edit as a reorderable list and turns taps and drags into
 * writes to that record. A part added to the page's watch computes the content and passes it to
 * `setContent`, which merges it with the rows still animating out and sets the list's item count;
 * `buildRow` then makes each row. Removing and reordering do not touch the shown list: they call
 * the `write` hook, and the change shows once the watch delivers new content. `_members` holds the
 * record's list and `_entries` the shown one, so an index from the list widget refers to
 * `_entries`. The two classes at the end supply only the hooks.
 */
#include "app/views/profiles/custom/members_section.h"

#include "app/views/shared/form/custom_issue_views.h"
#include "app/l10n/l10n.h"
#include "app/shell/navigation/routes.h"
#include "app/shell/screen.h"
#include "app/widgets/boxes/effect.h"
#include "app/widgets/buttons/entry_button.h"
#include "app/widgets/chips/chip.h"
#include "app/widgets/lists/animated_entries.h"
#include "app/widgets/lists/form_row.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/lists/sort_handle.h"
#include "app/widgets/lists/super_reorderable_list.h"
#include "app/screen_support/page_scopes.h"
#include "app/widgets/text/text.h"
#include "platform/ui/look/look.h"
#include "platform/ui/look/look_styles.h"
#include "platform/ui/motion/animation.h"
#include "platform/ui/motion/motion.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Entering and leaving rows take this long (none with reduced motion).
constexpr auto memberMotion = 300ms;

// Gives `sync` a plain function to call. Its keys must be the ones `_rows` and the transitions are
// looked up by, so it has to stay on `keyOf`.
QString keyOfMember(const Member &member)
{
    return keyOf(member);
}

// A row's place in the list: its position scope and the row, filling it.
class RowHost final : public ui::View
{
public:
    RowHost(ItemPosition position, QWidget *child)
        : _child(child)
    {
        new ItemPositionProvider(this, position);
        child->setParent(this);
    }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override
    {
        return _child->hasHeightForWidth() ? _child->heightForWidth(width) : _child->sizeHint().height();
    }
    [[nodiscard]] QSize sizeHint() const override { return _child->sizeHint(); }

protected:
    // The row's height changes as it enters or leaves: the list's slot
    // around this host hears of it only through the host.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return ui::View::event(event);
    }
    // The host has no layout, so it sizes the child itself; for the same reason the height and
    // size hints above are forwarded from the child.
    void resizeEvent(QResizeEvent *event) override
    {
        ui::View::resizeEvent(event);
        _child->setGeometry(rect());
    }

private:
    QWidget *_child;
};

} // namespace

// `index` goes into the drag handle here and `setContent` does not change it, so a row built for
// one place must not be reused for another. The title and chip start unstyled; the closing
// `restyle()` fills them in.
MemberRow::MemberRow(const MemberRowContent &content, int index, std::function<void()> onRemove, QWidget *parent)
    : ui::View(parent)
    , _content(content)
{
    _remove = new EntryButton(false, std::move(onRemove));
    _title = new TooltipText(TooltipTextContent{.text = content.title, .maxLines = 1, .overflow = TextOverflow::ellipsis});
    _chip = new TonalChip({});
    auto *chipLine = new ui::View;
    auto *chipRow = new QHBoxLayout(chipLine);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->addWidget(_chip);
    // The stretch takes up the spare width, so the chip keeps its own size at the start of the
    // line.
    chipRow->addStretch(1);

    _tip = new InfoMessageButton;
    _handle = new SortHandle(nullptr, index);
    auto *trailing = new ui::View;
    auto *trailingRow = new QHBoxLayout(trailing);
    trailingRow->setContentsMargins(0, 0, 0, 0);
    trailingRow->setSpacing(4);
    trailingRow->addWidget(_tip);
    trailingRow->addWidget(_handle);

    _item = new DecorationListItem(
        {.title = _title, .subtitle = chipLine, .leading = _remove, .trailing = trailing, .invalid = !content.valid},
        this);
    restyle();
}

void MemberRow::setContent(const MemberRowContent &content)
{
    // Equal content returns early and spares the restyle and the new layout pass.
    if (content == _content)
        return;
    _content = content;
    _item->setInvalid(!content.valid);
    restyle();
}

// The title style and chip colours are values copied from the theme, so they have to be computed
// again when the look changes.
void MemberRow::lookChanged()
{
    restyle();
}

void MemberRow::restyle()
{
    ui::TextStyle title = BuildContextExtension::listTitleStyle(look().theme());
    // A valid title carries no colour of its own; only an invalid one is painted in the error
    // colour.
    if (_content.valid)
        title.color.reset();
    else
        title.color = look().color(&colour::ColorScheme::error);
    _title->setContent(
        {.text = _content.title, .style = title, .maxLines = 1, .overflow = TextOverflow::ellipsis});
    if (_content.label) {
        const MemberChipColors colors = chipColorsOf(_content.member.kind, look().scheme());
        _chip->setContent({*_content.label, colors.background, colors.foreground});
    }
    // The chip's parent is `chipLine`, set when the layout took the chip in. Hiding that line
    // hides the whole subtitle, and a chip without a label may keep its old content because it is
    // not seen.
    _chip->parentWidget()->setVisible(_content.label.has_value());
    _tip->setMessage(_content.invalidMessage);
    _tip->setVisible(!_content.valid);
    setAccessibleName(_content.title);
    // Showing or hiding the chip line can change the row's height, so the parents have to ask for
    // it again.
    updateGeometry();
}

int MemberRow::heightForWidth(int width) const
{
    return _item->heightForWidth(width);
}

QSize MemberRow::sizeHint() const
{
    return _item->sizeHint();
}

void MemberRow::resizeEvent(QResizeEvent *event)
{
    ui::View::resizeEvent(event);
    _item->setGeometry(rect());
}

// The list starts with no items and gets its count from `refresh()`. The transitions and the add
// row must exist before the part is added at the end, because `setContent` uses both.
MembersSection::MembersSection(Screen &page, MembersSectionHooks hooks, QWidget *parent)
    : ui::VStack(parent)
    , _hooks(std::move(hooks))
{
    const AppLocalizations &texts = currentAppLocalizations();
    _transitions = std::make_unique<EntryTransitions>(this, [this](const QString &key) { left(key); });
    _header = new ListHeader(_hooks.filtersOnly ? texts.filters() : texts.nodes());
    add(_header);

    SuperSliverReorderableList::Options options;
    options.autoScrollerVelocityScalar = 50;
    options.proxyDecorator = [](QWidget *row, ui::Animation &lift, QWidget *parent) {
        return commonProxyDecorator(row, lift, parent);
    };
    _list = new SuperSliverReorderableList([this](int index) { return buildRow(index); }, 0,
                                           [this](int from, int to) { reorder(from, to); }, options);
    add(_list);

    auto *addHost = new ui::View;
    _addPosition = new ItemPositionProvider(addHost, ItemPosition::startAndEnd);
    _addRow = new FormRow({.title = _hooks.filtersOnly ? texts.addFilters() : texts.addNodes()});
    _addRow->setLeading(new EntryButton(true, [this] { openPicker(); }));
    _addRow->setOnPressed([this] { openPicker(); });
    auto *addColumn = new QVBoxLayout(addHost);
    addColumn->setContentsMargins(0, 0, 0, 0);
    addColumn->addWidget(_addRow);
    add(addHost);
    lookChanged();

    // The part belongs to the page's watch and may run after this section is gone, so it holds a
    // guarded pointer instead of `this`.
    QPointer<MembersSection> self(this);
    page.watch().part([self](cells::Ref &ref) {
        if (!self)
            return;
        // The scope is looked up on each run, not once in the constructor; without one the profile
        // id is -1.
        const ProfileIdProvider *scope = ProfileIdProvider::of(self);
        self->setContent(self->_hooks.contentOf(ref, scope ? scope->profileId() : -1));
    });
}

MembersSection::~MembersSection()
{
    // Done in the destructor body, while the list and the entries that `left` works on still
    // exist.
    _transitions->dispose();
}

void MembersSection::lookChanged()
{
    ui::TextStyle primary = BuildContextExtension::listTitleStyle(look().theme());
    primary.color = look().color(&colour::ColorScheme::primary);
    FormRowContent content = _addRow->content();
    content.titleStyle = primary;
    _addRow->setContent(std::move(content));
}

bool MembersSection::isLeaving(const Member &member) const
{
    return _transitions->isLeaving(keyOf(member));
}

// Gives null when the member is not shown or its row is not built. The row sits inside a RowHost
// and an EntryTransition, so the descendants are searched, and by `dynamic_cast`, since MemberRow
// has no Q_OBJECT for `findChildren` to match on.
MemberRow *MembersSection::rowOf(const Member &member) const
{
    const qsizetype index = _entries.indexOf(member);
    if (index < 0)
        return nullptr;
    QWidget *host = _list->rowWidget(int(index));
    if (!host)
        return nullptr;
    for (QWidget *child : host->findChildren<QWidget *>()) {
        if (auto *row = dynamic_cast<MemberRow *>(child))
            return row;
    }
    return nullptr;
}

void MembersSection::setContent(const MembersSectionContent &content)
{
    // Merged, not replaced: a removed member is missing from the new content, but its row still
    // needs its last title and chip while it leaves. `left` drops the entry afterwards.
    for (auto it = content.rows.cbegin(); it != content.rows.cend(); ++it)
        _rows.insert(it.key(), it.value());
    // The first content is taken over without `sync`, so the rows present when the form opens do
    // not animate in.
    if (!_started) {
        _started = true;
        _members = content.members;
        _entries = content.members;
    } else if (content.members != _members) {
        // Compares from the shown entries, not the old members, so rows already on their way out
        // are carried along. With A, B, C shown and new members A, C, B stays in `_entries` as
        // leaving until `left` is called with its key.
        const QList<Member> previous = _entries;
        _members = content.members;
        _entries = _transitions->sync(previous, _members, keyOfMember, ui::motionDuration(memberMotion));
    }
    refresh();
}

void MembersSection::refresh()
{
    QStringList keys;
    keys.reserve(_entries.size());
    for (const Member &member : std::as_const(_entries))
        keys.append(keyOf(member));
    _transitions->place(keys, 1);
    // Goes by the members, not the entries: while the last row is still leaving, the add row
    // already takes the shape of a lone row.
    _addPosition->setValue(_members.isEmpty() ? ItemPosition::startAndEnd : ItemPosition::end);
    _list->setItemCount(int(_entries.size()));
}

// Called by the transitions with the key of a row that has finished leaving. A member added again
// in the meantime is back in `_members` under the same key and must keep its row and content.
void MembersSection::left(const QString &key)
{
    for (const Member &member : std::as_const(_members)) {
        if (keyOf(member) == key)
            return;
    }
    _entries.removeIf([&key](const Member &member) { return keyOf(member) == key; });
    _rows.remove(key);
    refresh();
}

QWidget *MembersSection::buildRow(int index)
{
    if (index < 0 || index >= _entries.size())
        return new QWidget;
    const Member member = _entries.at(index);
    const QString key = keyOf(member);
    // Falls back to the bare name as title when no content is stored for the key.
    const MemberRowContent content = _rows.value(key, MemberRowContent{.member = member, .title = member.name});
    auto *row = new MemberRow(content, index, [this, member] { remove(member); });
    auto *transition = new EntryTransition(row);
    if (ui::AnimationController *animation = _transitions->animationOf(key))
        transition->setAnimation(animation, _transitions->isLeaving(key));
    return new RowHost(_transitions->positionOf(key), transition);
}

// Changes the list the record holds at the time of the write, not the one shown here. `removeAll`
// takes out every equal member.
void MembersSection::remove(const Member &member)
{
    _hooks.write([member](const QList<Member> &members) {
        QList<Member> out = members;
        out.removeAll(member);
        return out;
    });
}

// `newIndex` is counted in the list without the moved row. With A, B, C, D shown, B leaving, and A
// dropped at 2, the rest is B, C, D; of its first two only C stays, so `at` is 1 and C, A, D is
// written.
void MembersSection::reorder(int oldIndex, int newIndex)
{
    if (oldIndex < 0 || oldIndex >= _entries.size())
        return;
    QList<Member> shortened = _entries;
    const Member moved = shortened.takeAt(oldIndex);
    // The drop place counts only the rows that stay.
    int at = 0;
    for (int i = 0; i < std::min<qsizetype>(newIndex, shortened.size()); ++i) {
        if (!isLeaving(shortened.at(i)))
            ++at;
    }
    QList<Member> kept;
    for (const Member &member : std::as_const(shortened)) {
        if (!isLeaving(member))
            kept.append(member);
    }
    kept.insert(std::clamp<qsizetype>(at, 0, kept.size()), moved);
    // Unlike `remove`, this ignores the record's current list and replaces it whole with the order
    // worked out from the screen.
    _hooks.write([kept](const QList<Member> &) { return kept; });
}

void MembersSection::openPicker()
{
    if (_hooks.openPicker)
        _hooks.openPicker(this);
}

ProxyGroupMembersSliver::ProxyGroupMembersSliver(
    Screen &page, std::function<void(const std::function<ProxyGroup(const ProxyGroup &)> &)> update, QWidget *parent)
    : MembersSection(
          page,
          {.filtersOnly = false,
           .contentOf = [](cells::Ref &ref, qint64 profileId) { return membersSectionContent(ref, GroupMembers{}, profileId); },
           .write =
               [update](const std::function<QList<Member>(const QList<Member> &)> &change) {
                   // `change` is captured by reference and lives only for this call, so `update`
                   // must run the function it is given before it returns. The members are read
                   // from the group passed in, so the change applies to its present state.
                   update([&change](const ProxyGroup &group) {
                       return GroupMembers::withMembers(group, change(GroupMembers::membersOf(group)));
                   });
               },
           .openPicker =
               [update](QWidget *context) {
                   // The route is looked up at the tap, and an empty entry makes the tap do
                   // nothing.
                   if (const auto &open = routeTable().customProfile.groupMemberPicker)
                       open(context, update);
               }},
          parent)
{
}

ProxyProviderFiltersSliver::ProxyProviderFiltersSliver(
    Screen &page,
    std::function<void(const std::function<ProxyProviderOptions(const ProxyProviderOptions &)> &)> update,
    QWidget *parent)
    : MembersSection(page,
                     {.filtersOnly = true,
                      .contentOf =
                          [](cells::Ref &ref, qint64 profileId) {
                              return membersSectionContent(ref, ProviderFilters{}, profileId);
                          },
                      .write =
                          [update](const std::function<QList<Member>(const QList<Member> &)> &change) {
                              // The same rule as for groups: `update` has to run this function
                              // before returning, as `change` is held by reference.
                              update([&change](const ProxyProviderOptions &options) {
                                  return ProviderFilters::withMembers(options, change(ProviderFilters::membersOf(options)));
                              });
                          },
                      .openPicker =
                          [update](QWidget *context) {
                              if (const auto &open = routeTable().customProfile.providerFilterPicker)
                                  open(context, update);
                          }},
                     parent)
{
}
