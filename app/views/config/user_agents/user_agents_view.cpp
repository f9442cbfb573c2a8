/*
 * Shows a default row and the user's entries in one scrolling column under a single radio group,
 * and stores what the user changes. Settings come in through the watch set up by the constructor,
 * and setContent applies only the parts that differ. Commands go the other way: a dialog or a drag
 * yields a UserAgentsChange from the content functions, and store writes it to the settings
 * without touching the widgets. The dialogs are coroutines, so the page may be gone or hidden by
 * the time an answer arrives, and each one checks for that before storing.
 */
#include "app/views/config/user_agents/user_agents_view.h"

#include "app/l10n/l10n.h"
#include "app/widgets/scaffold/icon_button_content.h"
#include "app/actions/settings_action.h"
#include "app/widgets/boxes/effect.h"
#include "app/widgets/buttons/detail_button.h"
#include "app/widgets/dialogs/dialog.h"
#include "app/widgets/dialogs/message_dialog.h"
#include "app/widgets/lists/edit_view.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/lists/sortable.h"
#include "app/widgets/lists/super_reorderable_list.h"
#include "app/widgets/popups/context_menu.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/screen_support/page_scopes.h"

#include "platform/cells/task.h"
#include "platform/ui/controls/vstack.h"
#include "platform/ui/look/look_styles.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {

// A row with its place in the group.
class PlacedRow final : public ui::View
{
public:
    PlacedRow(ItemPosition position, QWidget *child)
        : _child(child)
        , _position(new ItemPositionProvider(this, position))
    {
        // The child is made without a parent; from here on Qt deletes it together with this row.
        child->setParent(this);
    }

    void setPosition(ItemPosition position) { _position->setValue(position); }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override
    {
        // A widget without height-for-width may answer −1 here, so its size hint stands in.
        return _child->hasHeightForWidth() ? _child->heightForWidth(width) : _child->sizeHint().height();
    }
    [[nodiscard]] QSize sizeHint() const override { return _child->sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        ui::View::resizeEvent(event);
        // There is no layout, so the child has to be given the row's full area on each resize.
        _child->setGeometry(rect());
    }

private:
    QWidget *_child;
    ItemPositionProvider *_position;
};

// One line: a pasted line break goes.
QString oneLine(const QString &text)
{
    // Nothing is put in place of a break: "A\r\nB" becomes "AB".
    QString out = text;
    out.remove(QLatin1Char('\r'));
    out.remove(QLatin1Char('\n'));
    return out;
}

} // namespace

UserAgentsView::UserAgentsView(QWidget *parent)
    : Screen(parent)
{
    const AppLocalizations &texts = currentAppLocalizations();
    _defaultRow = ListItem::radio(RowText::title(texts.defaultText()), QString(), [this] { select(std::nullopt); });
    _defaultSlot = new PlacedRow(ItemPosition::startAndEnd, _defaultRow);

    SuperSliverReorderableList::Options options;
    options.proxyDecorator = [](QWidget *row, ui::Animation &lift, QWidget *parent) {
        return commonProxyDecorator(row, lift, parent);
    };
    // The list starts with no rows; setContent gives it the count once the entries are known.
    _list = new SuperSliverReorderableList([this](int index) { return buildRow(index); }, 0,
                                           [this](int from, int to) { reorder(from, to); }, options);

    auto *column = new ui::VStack(nullptr, {.padding = QMargins(16, 0, 16, 20)});
    column->add(_defaultSlot);
    column->add(_list);
    // The group marks the chosen row; a choice of "Default" is the empty text.
    _group = new RadioGroup(column, RadioGroupValue{QString(), [this](const QVariant &value) {
                                                        // An invalid value must stop here: as text it would
                                                        // be empty, which choiceOf reads as "Default", and
                                                        // the stored choice would be cleared.
                                                        if (!value.isValid())
                                                            return;
                                                        select(useragents::choiceOf(value.toString()));
                                                    }});

    auto *body = new ScrollView;
    body->setObjectName(QStringLiteral("userAgentsBody"));
    body->setWidget(column);
    _scaffold = new CommonScaffold(this, new AppBarClearance(nullptr, body), {.title = texts.userAgent()});
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(_scaffold);

    // Set up last, because setContent uses the group, the default row's slot, the list and the
    // scaffold made above.
    watch().part([this](cells::Ref &ref) { setContent(userAgentsContent(ref)); });
}

void UserAgentsView::setContent(const UserAgentsContent &content)
{
    // The first content must pass even when it equals the empty initial one; otherwise a user
    // without entries or a choice would get no add button.
    if (_built && content == _content)
        return;
    const bool entriesChanged = !_built || content.entries != _content.entries;
    _built = true;
    // Stored before the list hears of a new count, since buildRow reads the entries from here.
    _content = content;
    // Changing a copy of the group's value keeps its callback and replaces only the chosen text.
    RadioGroupValue value = _group->value();
    value.value = useragents::radioValue(_content);
    _group->setValue(value);
    // The header knows the slot only as a QWidget, as PlacedRow is local to this file; the
    // constructor always puts a PlacedRow there. Alone, the default row is both the start and the
    // end of the group; with entries below it is only the start.
    static_cast<PlacedRow *>(_defaultSlot)
        ->setPosition(_content.entries.isEmpty() ? ItemPosition::startAndEnd : ItemPosition::start);
    // A new choice alone leaves the list as it is, since the group moves the mark. The count is
    // set again even when it is unchanged, as after an edited text or a reorder.
    if (entriesChanged)
        _list->setItemCount(int(_content.entries.size()));

    // The scaffold's content depends only on whether sorting is offered, so it is set on the first
    // pass and then when the list crosses between one entry and two. _appliedSort starts unset, so
    // that a first value of false is applied as well.
    const bool sortable = useragents::offersSort(_content);
    if (_appliedSort == sortable)
        return;
    _appliedSort = sortable;
    const AppLocalizations &texts = currentAppLocalizations();
    IconButtonData addAction;
    addAction.glyph = editAddGlyph();
    addAction.tooltip = texts.add();
    addAction.onPressed = Callback<void()>([this] { add(); });
    _scaffold->setContent({.title = texts.userAgent(), .barActions = {addAction}, .sortable = sortable});
}

QWidget *UserAgentsView::buildRow(int index)
{
    // An index outside the entries gets a blank widget, as at() below requires a valid one.
    if (index < 0 || index >= _content.entries.size())
        return new QWidget;
    const QString entry = _content.entries.at(index);
    const AppLocalizations &texts = currentAppLocalizations();
    auto *title = new RowText(entry, &BuildContextExtension::listTitleStyle, 2, true);
    // The callbacks hold the entry's text and not its index, so they still mean the same entry
    // after the list has been reordered.
    auto *detail = new DetailButton(texts.edit(), [this, entry] { edit(entry); });
    ListItem *row = ListItem::radio(title, entry, [this, entry] { select(entry); }, detail);
    const QList<CommonPopupMenuItem> menu{
        {.label = texts.edit(), .onPressed = [this, entry] { edit(entry); }},
        {.label = texts.delete_(), .onPressed = [this, entry] { remove(entry); }, .isDanger = true},
    };
    auto *region = new ContextMenuRegion(nullptr, menu, new SortableItem(index, row));
    // The default row takes place 0 of the group, so both numbers grow by one: with three entries,
    // index 2 is place 3 of 4, the last.
    auto *placed = new PlacedRow(itemPositionOf(index + 1, int(_content.entries.size()) + 1), region);
    placed->setObjectName(entry);
    return placed;
}

void UserAgentsView::store(const UserAgentsChange &change)
{
    const auto settings = action(settingsActionProvider);
    settings->setUserAgents(change.entries);
    // Unset leaves the stored choice alone. When set, the inner value is passed on as it is, and
    // may itself be none to go back to "Default".
    if (change.choice)
        settings->setGlobalUa(*change.choice);
}

void UserAgentsView::select(const std::optional<QString> &choice)
{
    // Writes only the choice and leaves the stored list untouched, so picking a row never adds an
    // entry to it.
    action(settingsActionProvider)->setGlobalUa(choice);
}

void UserAgentsView::reorder(int from, int to)
{
    // Positions outside the list give no change, and nothing is stored.
    if (const std::optional<UserAgentsChange> change = useragents::reordered(_content, from, to))
        store(*change);
}

void UserAgentsView::add()
{
    cells::spawn(askAdd(), QStringLiteral("adding a user agent"));
}

void UserAgentsView::edit(const QString &entry)
{
    cells::spawn(askEdit(entry), QStringLiteral("editing a user agent"));
}

void UserAgentsView::remove(const QString &entry)
{
    cells::spawn(askDelete(entry), QStringLiteral("deleting a user agent"));
}

QCoro::Task<std::optional<QString>> UserAgentsView::showInputDialog(std::optional<QString> editing)
{
    const AppLocalizations &texts = currentAppLocalizations();
    // A copy for the validator: the check goes by the entries as they were when the dialog opened,
    // and does not reach back into the page while it is open.
    const QStringList entries = _content.entries;
    auto *dialog = new InputDialog({.title = editing ? texts.edit() : texts.add(),
                                    .value = editing.value_or(QString()),
                                    .label = texts.userAgent(),
                                    .validator = [entries, editing](const QString &text) {
                                        return useragents::checkUserAgent(text, entries, editing,
                                                                          currentAppLocalizations());
                                    },
                                    .maxLength = useragents::kMaxLength,
                                    .inputRules = {&oneLine}});
    const std::optional<QString> entered = co_await showCommonDialog<QString>(dialog, this);
    if (!entered)
        co_return std::nullopt;
    // The validator judged the trimmed text, so the same text has to be returned: " a " was
    // checked as "a" and is stored as "a".
    co_return entered->trimmed();
}

QCoro::Task<> UserAgentsView::askAdd()
{
    // The page can be destroyed while the dialog is open, so after the await it is reached only
    // through this guarded pointer, which is then null.
    QPointer<UserAgentsView> self(this);
    const std::optional<QString> text = co_await showInputDialog(std::nullopt);
    // The order counts: `self` is tested before it is used. A cancelled dialog or a page no longer
    // visible drops the text.
    if (!self || !text || !self->isVisible())
        co_return;
    // Starts from the page's content at this moment and not from that at the dialog's opening, so
    // changes made in between are kept.
    self->store(useragents::added(self->_content, *text));
}

// The entry is taken by value because the coroutine keeps running after its caller has returned; a
// reference could outlive the row's callback that held the text.
QCoro::Task<> UserAgentsView::askEdit(QString entry)
{
    QPointer<UserAgentsView> self(this);
    const std::optional<QString> text = co_await showInputDialog(entry);
    if (!self || !text || !self->isVisible())
        co_return;
    // A text left as it was gives no change, so confirming without an edit stores nothing.
    if (const std::optional<UserAgentsChange> change = useragents::edited(self->_content, entry, *text))
        self->store(*change);
}

QCoro::Task<> UserAgentsView::askDelete(QString entry)
{
    QPointer<UserAgentsView> self(this);
    const AppLocalizations &texts = currentAppLocalizations();
    MessageDialog question{.text = texts.deleteTip(texts.userAgent()), .title = texts.tip()};
    const std::optional<bool> answer = co_await showMessageDialog(std::move(question));
    // Comparing with true turns down both a "no" and a question closed without an answer.
    if (!self || answer != true || !self->isVisible())
        co_return;
    self->store(useragents::deleted(self->_content, entry));
}
