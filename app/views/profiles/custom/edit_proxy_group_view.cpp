/*
 * Builds the form that edits one proxy group of a profile. Typing, switches and pickers don't
 * change the view's own fields: they send change functions to the action behind
 * `proxyGroupFormActionProvider`, and the parts registered with `watch()` bring the resulting
 * values back into the rows. `_shown` holds the options the user has on the form, and
 * `_optionRowParts` the widgets of their current rows. The constructor depends on its order,
 * because the sections are built from values that the first parts have just stored. Save, quick
 * edit, delete and the pickers are coroutines that check a `QPointer` after waiting, since the
 * form may be gone by then. The last function installs the route that opens the form in its sheet.
 */
#include "app/views/profiles/custom/edit_proxy_group_view.h"

#include "app/views/shared/form/custom_issue_views.h"
#include "app/views/shared/form/nested_form_sheet.h"
#include "app/views/shared/form/selection_sheet.h"
#include "app/icons/glyph_icon.h"
#include "app/icons/kit_glyphs.h"
#include "app/l10n/l10n.h"
#include "app/shell/navigation/routes.h"
#include "app/actions/proxy_group_form_action.h"
#include "app/widgets/dialogs/message_dialog.h"
#include "app/providers/editor_cells.h"
#include "app/views/profiles/custom/custom_form_actions.h"
#include "app/views/profiles/custom/custom_quick_edit.h"
#include "app/views/profiles/custom/members_section.h"
#include "app/widgets/buttons/entry_button.h"
#include "app/widgets/inputs/inline_text_field.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/animated_entries.h"
#include "app/widgets/lists/form_row.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/pictures/target_icon.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/paged_sheet.h"
#include "app/screen_support/page_scopes.h"
#include "app/widgets/text/text.h"

#include "platform/cells/task.h"
#include "platform/ui/controls/vstack.h"
#include "platform/ui/look/look.h"
#include "platform/ui/look/look_styles.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/ui_navigation.h"
#include "platform/ui/scope/scopes.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

constexpr int iconSide = 28;
const QString addKey = QStringLiteral("add-setting");

// A task that is already finished, for callers that must return one although the form is gone.
QCoro::Task<> nothing()
{
    co_return;
}

// The answer of a filter check when the form no longer exists: no list at all, which is different
// from an empty list.
QCoro::Task<std::optional<QStringList>> noCheck()
{
    co_return std::nullopt;
}

// A value at the trailing end followed by the chevron of a row that opens a
// page.
QWidget *withChevron(QWidget *value)
{
    auto *box = new ui::View;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Without a value the row shows the chevron alone. The stretch of 1 gives the value the free
    // width, so that a long text is cut before it can push the chevron out.
    if (value)
        row->addWidget(value, 1, Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(new GlyphIcon(nullptr, kitglyphs::chevronForward()), 0, Qt::AlignVCenter);
    return box;
}

// A page of the form sheet's navigator. A close from inside it (the
// selection sheet closes itself through the sheet) pops this page only; the
// sheet's own handler would close the whole form sheet.
QWidget *innerPage(const ui::SheetProvider *outer, const std::function<QWidget *(QWidget *host)> &make)
{
    auto *host = new ui::View;
    if (outer) {
        // The handler can outlive the page, so it holds a guarded pointer and does nothing once
        // the host is deleted.
        const QPointer<QWidget> at(host);
        const auto pop = [at](const std::any &result) {
            // The navigator is looked up when the page closes, not here: the host has no parent
            // yet, so a search from it now would find nothing.
            if (ui::Navigator *navigator = at ? ui::Navigator::of(at) : nullptr)
                navigator->pop(result);
        };
        // Puts a copy of the outer provider on the host, so that a lookup from inside the page
        // meets this one first. A close without a value goes the same way, with an empty result.
        // Without an outer provider there is nothing to replace.
        outer->copyWith(host, pop, [pop] { pop(std::any()); });
    }
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(make(host));
    return host;
}

// A value text at a row's end in the muted colour.
ui::TextStyle mutedValue(const ui::Look &look)
{
    ui::TextStyle style;
    style.color = look.color(&colour::ColorScheme::onSurfaceVariant);
    return style;
}

// One picker of the page, a page of the sheet's navigator: the chosen
// value, none when it was closed otherwise.
template <class T>
QCoro::Task<std::optional<T>> pick(QWidget *context, QString title,
                                   std::function<QList<ChoiceSection<T>>(cells::Ref &)> sections,
                                   std::function<QString(const T &)> labelOf,
                                   std::function<std::optional<T>(cells::Ref &)> selectedOf)
{
    // Container and provider are taken from the form's context before the sheet opens, so the
    // picker's lists and its marked value are read from the same working copy the form edits.
    cells::ProviderContainer *container = &cells::containerOf(context);
    const ui::SheetProvider *outer = ui::SheetProvider::of(context);
    // Captures by value, since this function returns its task while the sheet is still to be built
    // and used.
    PagedSheetBuilder builder = [=](QWidget *, ScrollController *) -> QWidget * {
        // `onSelected` needs the page it closes, but is written before that page exists. Both
        // share this slot, which is filled once the screen is made. The inner `QPointer` turns
        // null if the page is deleted first.
        auto page = std::make_shared<QPointer<QWidget>>();
        typename form::SelectionSheet<T>::Params params{
            .title = title,
            .sections =
                [sections](cells::Ref &ref) {
                    QList<form::SelectionSection<T>> out;
                    for (const ChoiceSection<T> &section : sections(ref))
                        out.append({.title = section.title, .items = section.items, .subtitleOf = {}});
                    return out;
                },
            .labelOf = labelOf,
            .labelBuilder = {},
            .selectedOf = selectedOf,
            .onSelected =
                [page](const T &value) {
                    if (*page)
                        ui::safeNestedPop(*page, std::any(value));
                },
            .emptyText = std::nullopt,
            .status = {},
            .removeSelected = false,
            .container = container};
        return innerPage(outer, [&](QWidget *host) -> QWidget * {
            QWidget *made = makeScreen<form::SelectionSheet<T>>(std::move(params), host);
            *page = made;
            return made;
        });
    };
    return showInSheet<T>(context, std::move(builder));
}

} // namespace

EditProxyGroupView::EditProxyGroupView(QWidget *parent, ScrollController *controller)
    : Screen(parent)
{
    // Must come before the part further down that reads the profile's data and issues with this
    // id.
    if (const ProfileIdProvider *profile = ProfileIdProvider::of(this))
        _profileId = profile->profileId();

    const QPointer<EditProxyGroupView> self(this);
    // Started from the copy as the sheet opened.
    const ProxyGroup start = action(proxyGroupFormActionProvider)->edited();
    // The id -1 marks a group that is not stored yet, as set by the route below. Such a form gets
    // the "add" title and no Delete row, and its issues are worked out with this flag.
    _isNew = start.id == -1;
    _shown = shownIn(start);
    // The check and the banner have to exist before the option rows are built: making the empty
    // fallback row calls `refreshIssues()`, which uses both.
    _filterCheck = std::make_unique<GroupFilterCheck>(
        [self](QStringList filters) {
            return self ? self->action(proxyGroupFormActionProvider)->checkFilters(std::move(filters)) : noCheck();
        },
        [self] {
            if (self)
                self->refreshIssues();
        });

    _banner = new SliverCustomIssuesBanner;
    auto *column = new ui::VStack(nullptr, {.padding = QMargins(16, 0, 16, 16)});
    auto *general = new ui::View;
    _generalHost = new QVBoxLayout(general);
    _generalHost->setContentsMargins(0, 0, 0, 0);
    column->add(general);

    // The first parts run now and hand over the starting values.
    watch().part([this](cells::Ref &ref) {
        // Stores the name but leaves the field alone, so typing is not disturbed by its own echo.
        // A name changed from elsewhere reaches the field when `buildGeneral()` makes a new one.
        _name = groupNameOf(ref);
        counted(QStringLiteral("name"));
    });
    watch().part([this](cells::Ref &ref) {
        _type = groupTypeOf(ref);
        counted(QStringLiteral("type"));
        // Null on the first run, because the row is built later from `_type`.
        if (_typeText)
            _typeText->setContent({.text = enumName(_type), .maxLines = 1, .overflow = TextOverflow::ellipsis});
    });
    watch().part([this](cells::Ref &ref) {
        _icon = groupIconOf(ref);
        counted(QStringLiteral("icon"));
        showIcon();
    });
    // One part per option, so a change of one value touches one row. Hidden options are followed
    // too, which keeps `_values` filled for the moment their row is made.
    for (const GroupOption option : allGroupOptions()) {
        watch().part([this, option](cells::Ref &ref) {
            const OptionValue value = optionValueOf(ref, option);
            _values[option] = value;
            if (_shown.contains(option))
                showOption(option, value);
        });
    }
    _members = new ProxyGroupMembersSliver(*this, action(proxyGroupFormActionProvider)->updateMethod());
    column->add(_members);
    auto *options = new ui::View;
    _optionsHost = new QVBoxLayout(options);
    _optionsHost->setContentsMargins(0, 0, 0, 0);
    column->add(options);

    buildGeneral();
    // The type and strategy together decide which options apply, so this part places the rows
    // again, while the part above updates the type's text. On its first run `_options` is still
    // null and it just stores the pair, which `buildOptions()` then needs.
    watch().part([this](cells::Ref &ref) {
        const auto kind = groupKindOf(ref);
        _type = kind.first;
        _strategy = kind.second;
        if (_options)
            placeOptions();
    });
    buildOptions();
    if (!_isNew)
        column->add(buildAction());
    // Room for what covers the sheet's lower end (the part of a bottom sheet
    // below the screen).
    auto *spacer = new QWidget;
    spacer->setFixedHeight(0);
    column->add(spacer);
    // The inset is cut to whole pixels: 33.7 gives a spacer of 33.
    onScope<ui::BottomInsetScope>([spacer](const double &inset) { spacer->setFixedHeight(int(inset)); });

    // Registered after the rows are built, so that its first run can mark them. `_hasData` also
    // gates `save()`, which does nothing while it is false.
    watch().part([this](cells::Ref &ref) {
        _hasData = hasProfileData(ref, _profileId);
        _groupIssues = groupIssuesOf(ref, _profileId);
        refreshIssues();
    });
    // Hands the current filters to the check on each change. Its errors come back through the
    // callback given above, which calls `refreshIssues()`.
    watch().part([this](cells::Ref &ref) { _filterCheck->schedule(groupFiltersOf(ref)); });

    _scroll = new ScrollView(nullptr, controller);
    _scroll->setWidget(column);
    auto *body = new ui::View;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    // The banner sits above the scroll view, not in it, so it stays in place while the form
    // scrolls.
    bodyColumn->addWidget(_banner);
    bodyColumn->addWidget(_scroll, 1);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    const bool isNew = _isNew;
    _scaffold = new CommonScaffold(
        this, body,
        {.titleOf = [isNew] {
             return isNew ? currentAppLocalizations().addProxyGroup() : currentAppLocalizations().editProxyGroup();
         },
         .barActions = customFormActions(
             [self] {
                 if (self)
                     cells::spawn(self->save(), QStringLiteral("save proxy group"));
             },
             [self] {
                 if (self)
                     cells::spawn(self->quickEdit(), QStringLiteral("quick edit proxy group"));
             })});
    root->addWidget(_scaffold);

    // Gives the surrounding sheet the same save as the app bar and the name field, so all three
    // pass through the guards in `save()`.
    form::NestedFormSheetBase::bindSave(this, [self]() { return self ? self->save() : nothing(); });
}

EditProxyGroupView::~EditProxyGroupView() = default;

// Counts how often the value of a row has been handed to the view, by row key.
void EditProxyGroupView::counted(const QString &row)
{
    ++_builds[row];
}

// Title styles hold resolved colours, so they have to be set again whenever the look changes. It
// is also called by hand right after the add or delete row is made, since a new row starts with
// the plain title style.
void EditProxyGroupView::lookChanged()
{
    Screen::lookChanged();
    ui::TextStyle primary = BuildContextExtension::listTitleStyle(look().theme());
    primary.color = look().color(&colour::ColorScheme::primary);
    if (_addRow) {
        FormRowContent content = _addRow->content();
        content.titleStyle = primary;
        _addRow->setContent(std::move(content));
    }
    if (_deleteRow) {
        ui::TextStyle error = BuildContextExtension::listTitleStyle(look().theme());
        error.color = look().color(&colour::ColorScheme::error);
        FormRowContent content = _deleteRow->content();
        content.titleStyle = error;
        _deleteRow->setContent(std::move(content));
    }
    // The "optional" text of an unset icon carries a resolved colour as well and is made anew.
    showIcon();
}

// Builds the name, type and icon rows from the stored values, replacing an earlier section. Quick
// edit relies on this, because an existing name field does not take over a changed name.
void EditProxyGroupView::buildGeneral()
{
    const AppLocalizations &texts = currentAppLocalizations();
    const QPointer<EditProxyGroupView> self(this);
    if (_general) {
        _generalHost->removeWidget(_general);
        _general->hide();
        // Deletion waits for the event loop, so the old section is first taken out of the layout
        // and hidden; otherwise old and new could show together for a moment.
        _general->deleteLater();
    }
    // Starts with the issues already known, so a rebuilt row doesn't lose its mark.
    _nameRow = new FormRow({.title = texts.name(), .titleStyle = std::nullopt, .invalid = marksName(_visible)});
    _nameField = new InlineTextField(
        {.text = _name,
         .hint = texts.inputProxyGroupName(),
         .inputRules = TextInputLimits::policyName(64),
         .unit = {},
         .label = texts.name(),
         .onChanged =
             [self](const QString &text) {
                 // Each edit goes to the working copy at once, on a copy of the current group, so
                 // the other fields keep what was written to them meanwhile.
                 if (self)
                     self->action(proxyGroupFormActionProvider)->update([text](const ProxyGroup &group) {
                         ProxyGroup next = group;
                         next.name = text;
                         return next;
                     });
             },
         .onSubmitted =
             [self] {
                 if (self)
                     cells::spawn(self->save(), QStringLiteral("save proxy group"));
             }});
    _nameRow->setTrailing(_nameField);

    _typeRow = new FormRow({.title = texts.proxyType()});
    _typeText = FormRow::trailingText(enumName(_type));
    _typeRow->setTrailing(withChevron(_typeText));
    _typeRow->setOnPressed([self] {
        if (self)
            cells::spawn(self->pickType(), QStringLiteral("proxy group type"));
    });

    _iconRow = new FormRow({.title = texts.icon()});
    _iconRow->setOnPressed([self] {
        if (self)
            cells::spawn(self->pickIcon(), QStringLiteral("proxy group icon"));
    });
    showIcon();

    _general = generateSectionV3({_nameRow, _typeRow, _iconRow}, texts.general());
    _generalHost->addWidget(_general);
}

void EditProxyGroupView::showIcon()
{
    // The icon part and `lookChanged()` can come here before `buildGeneral()` has made the row.
    // The stored `_icon` is used when it does.
    if (!_iconRow)
        return;
    QWidget *value = nullptr;
    if (_icon) {
        auto *icon = new CommonTargetIcon({.url = *_icon, .fallbackName = std::nullopt});
        icon->setFixedSize(iconSide, iconSide);
        value = icon;
    } else {
        value = new TooltipText(TooltipTextContent{.text = currentAppLocalizations().optional(),
                                                   .style = mutedValue(look()),
                                                   .maxLines = 1,
                                                   .overflow = TextOverflow::ellipsis});
    }
    // Replaces the whole trailing widget, as icon and placeholder text are different widget types.
    _iconRow->setTrailing(withChevron(value));
}

// Lists the rows to show now, reusing the widget of an option that already has a live row and
// making the others. Reuse keeps the text and cursor of a field while rows around it come and go.
// It also stores the visible and the addable options for later calls.
QList<AnimatedEntry> EditProxyGroupView::optionEntries()
{
    const AppLocalizations &texts = currentAppLocalizations();
    const GroupOptionRows rows = groupOptionRows(_type, _strategy, _shown);
    _rowOptions = rows.rows;
    _addable = rows.addable;
    QList<AnimatedEntry> children;
    for (const GroupOption option : rows.rows) {
        const auto it = _optionRowParts.find(option);
        FormRow *row = it != _optionRowParts.end() && it->second.row ? it->second.row.data() : makeOptionRow(option);
        // The key ties an entry to its option, so the section can tell a row that stayed from one
        // that is new.
        children.append({keyOf(option), row});
    }
    // The add row is left out when there is nothing to add. Once made it is kept in `_addRow` and
    // used again.
    if (!rows.addable.isEmpty()) {
        if (!_addRow) {
            const QPointer<EditProxyGroupView> self(this);
            // Shared by the leading button and the row, so a tap on either opens the same sheet.
            const auto open = [self] {
                if (self)
                    cells::spawn(self->addOptions(), QStringLiteral("add group options"));
            };
            _addRow = new FormRow({.title = texts.addSettingEntry()});
            _addRow->setLeading(new EntryButton(true, open));
            _addRow->setOnPressed(open);
            // Gives the new row its primary title colour.
            lookChanged();
        }
        children.append({addKey, _addRow});
    }
    return children;
}

// Starts the options section over with new rows, for the first build and after a quick edit. A
// plain change of the row list goes through `placeOptions()` instead, which keeps the section.
void EditProxyGroupView::buildOptions()
{
    if (_options) {
        _optionsHost->removeWidget(_options);
        _options->hide();
        _options->deleteLater();
    }
    // The old rows belong to the section being deleted. Both references must be dropped before
    // `optionEntries()` runs, or it would put those same widgets into the new section.
    _optionRowParts.clear();
    _addRow = nullptr;
    // The first rows appear at once.
    _options = generateAnimatedSection(optionEntries(), currentAppLocalizations().options());
    _optionsHost->addWidget(_options);
}

// Does nothing until the section exists, since the first list is passed to it by `buildOptions()`.
void EditProxyGroupView::placeOptions()
{
    if (_options)
        _options->setChildren(optionEntries());
}

// Used for a stored group only; a new one has nothing to delete.
QWidget *EditProxyGroupView::buildAction()
{
    const AppLocalizations &texts = currentAppLocalizations();
    const QPointer<EditProxyGroupView> self(this);
    _deleteRow = new FormRow({.title = texts.delete_()});
    _deleteRow->setOnPressed([self] {
        if (self)
            cells::spawn(self->deleteGroup(), QStringLiteral("delete proxy group"));
    });
    lookChanged();
    return generateSectionV3({_deleteRow}, texts.action());
}

// Makes the row of one option with the control its kind asks for, and records the parts that
// `showOption()` and `refreshIssues()` update later. Parts the control doesn't have stay null, and
// those methods test for that.
FormRow *EditProxyGroupView::makeOptionRow(GroupOption option)
{
    const AppLocalizations &texts = currentAppLocalizations();
    const QPointer<EditProxyGroupView> self(this);
    auto *row = new FormRow({.title = labelOf(option, texts)});
    row->setLeading(new EntryButton(false, [self, option] {
        if (self)
            self->removeOption(option);
    }));
    OptionRow parts{.row = row, .text = {}, .toggle = {}, .field = {}, .tip = {}};
    // An option that has left `_shown` takes the value saved by `removeOption()`. `_values` may
    // already hold the cleared one, because the option's part writes there whether the row is
    // shown or not.
    const auto removed = _removing.find(option);
    const OptionValue value =
        !_shown.contains(option) && removed != _removing.end() ? removed->second : _values[option];
    switch (controlOf(option)) {
    case OptionControl::picker: {
        parts.text = FormRow::trailingText(value.text);
        QWidget *shown = parts.text;
        // This picker alone gets an issue button before its text. `refreshIssues()` fills it and
        // hides it when the option has no issues.
        if (option == GroupOption::emptyFallback) {
            auto *box = new ui::View;
            auto *line = new QHBoxLayout(box);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(4);
            parts.tip = new CustomIssueButton;
            line->addWidget(parts.tip, 0, Qt::AlignVCenter);
            line->addWidget(parts.text, 1, Qt::AlignRight | Qt::AlignVCenter);
            shown = box;
        }
        row->setTrailing(withChevron(shown));
        row->setOnPressed([self, option] {
            if (self)
                cells::spawn(self->pickOption(option), QStringLiteral("proxy group option"));
        });
        break;
    }
    case OptionControl::text:
    case OptionControl::number: {
        const bool number = controlOf(option) == OptionControl::number;
        parts.field = new InlineTextField(
            {.text = value.text,
             .hint = texts.optional(),
             .inputRules = number ? TextInputLimits::digitsOnly(10) : TextInputLimits::limit(maxLengthOf(option)),
             .unit = unitOf(option),
             .label = labelOf(option, texts),
             .onChanged =
                 [self, option](const QString &text) {
                     // The text goes straight to the working copy; `withOptionText()` turns it
                     // into the option's value, for text and number options alike.
                     if (self)
                         self->action(proxyGroupFormActionProvider)->update([option, text](const ProxyGroup &group) {
                             return withOptionText(option, group, text);
                         });
                 },
             .onSubmitted = {}});
        row->setTrailing(parts.field);
        break;
    }
    case OptionControl::toggle: {
        // The new state reported by the switch is ignored. Switch and row tap both call
        // `toggleOption()`, which works from the stored value, so they can't disagree.
        parts.toggle = new CommonSwitch(value.on, [self, option](bool) {
            if (self)
                self->toggleOption(option);
        });
        parts.toggle->setAccessibleName(labelOf(option, texts));
        row->setTrailing(parts.toggle);
        row->setOnPressed([self, option] {
            if (self)
                self->toggleOption(option);
        });
        break;
    }
    }
    _optionRowParts[option] = parts;
    // Has to follow the store above, because `refreshIssues()` finds the row through
    // `_optionRowParts`. Without this call a row added later would miss issues that are already
    // known.
    if (option == GroupOption::emptyFallback)
        refreshIssues();
    return row;
}

// Brings a changed value into an existing row. An option without a live row is skipped, as its
// next row reads `_values` when it is made.
void EditProxyGroupView::showOption(GroupOption option, const OptionValue &value)
{
    const auto it = _optionRowParts.find(option);
    if (it == _optionRowParts.end() || !it->second.row)
        return;
    counted(keyOf(option));
    OptionRow &parts = it->second;
    if (parts.text)
        parts.text->setContent({.text = value.text, .maxLines = 1, .overflow = TextOverflow::ellipsis});
    if (parts.toggle)
        parts.toggle->setValue(value.on);
    // Text and number fields keep what the user typed.
}

// Combines the group's issues with the filter errors and spreads the result over banner, name row
// and empty fallback row. It runs when either source changes, when a save is tried, and when rows
// are made anew.
void EditProxyGroupView::refreshIssues()
{
    const CustomIssues next =
        ::visibleIssues(_groupIssues, filterIssues(currentAppLocalizations(), _filterCheck->errors()), _isNew,
                        _saveAttempted);
    // Only the banner depends on a change. The rows below are marked on each call, since a row
    // made after the last call has no mark yet even if the issues are the same.
    const bool changed = next != _visible;
    _visible = next;
    if (changed) {
        ++_bannerBuilds;
        _banner->setIssues(_visible);
    }
    if (_nameRow) {
        FormRowContent content = _nameRow->content();
        content.invalid = marksName(_visible);
        _nameRow->setContent(std::move(content));
    }
    const auto fallback = _optionRowParts.find(GroupOption::emptyFallback);
    if (fallback != _optionRowParts.end() && fallback->second.row) {
        const CustomIssues issues = emptyFallbackIssues(_visible);
        FormRowContent content = fallback->second.row->content();
        content.invalid = !issues.isEmpty();
        fallback->second.row->setContent(std::move(content));
        if (fallback->second.tip) {
            fallback->second.tip->setIssues(issues);
            fallback->second.tip->setVisible(!issues.isEmpty());
        }
    }
}

FormRow *EditProxyGroupView::nameRow() const
{
    return _nameRow;
}

InlineTextField *EditProxyGroupView::nameField() const
{
    return _nameField;
}

FormRow *EditProxyGroupView::typeRow() const
{
    return _typeRow;
}

FormRow *EditProxyGroupView::iconRow() const
{
    return _iconRow;
}

AnimatedSection *EditProxyGroupView::optionsSection() const
{
    return _options;
}

FormRow *EditProxyGroupView::addRow() const
{
    return _addRow;
}

FormRow *EditProxyGroupView::deleteRow() const
{
    return _deleteRow;
}

// Null for an option without a row. After `removeOption()` it is null at once, even if the old row
// is still on its way out.
FormRow *EditProxyGroupView::optionRow(GroupOption option) const
{
    const auto it = _optionRowParts.find(option);
    return it == _optionRowParts.end() ? nullptr : it->second.row.data();
}

// Null as well for an option whose control is not a text or number field; the same goes for the
// getters of the other parts below.
InlineTextField *EditProxyGroupView::optionField(GroupOption option) const
{
    const auto it = _optionRowParts.find(option);
    return it == _optionRowParts.end() ? nullptr : it->second.field.data();
}

CommonToggle *EditProxyGroupView::optionSwitch(GroupOption option) const
{
    const auto it = _optionRowParts.find(option);
    return it == _optionRowParts.end() ? nullptr : it->second.toggle.data();
}

TooltipText *EditProxyGroupView::optionText(GroupOption option) const
{
    const auto it = _optionRowParts.find(option);
    return it == _optionRowParts.end() ? nullptr : it->second.text.data();
}

CustomIssueButton *EditProxyGroupView::optionTip(GroupOption option) const
{
    const auto it = _optionRowParts.find(option);
    return it == _optionRowParts.end() ? nullptr : it->second.tip.data();
}

// Puts an option on the form with its starting value, written by `reset()`. One that is already
// there is left as it is, so picking it twice doesn't overwrite what the user entered.
void EditProxyGroupView::addOption(GroupOption option)
{
    if (_shown.contains(option))
        return;
    _shown.insert(option);
    _removing.erase(option);
    // A new row: a field shows the added value, not what was typed before.
    _optionRowParts.erase(option);
    action(proxyGroupFormActionProvider)->update([option](const ProxyGroup &group) { return reset(option, group); });
    placeOptions();
}

// Takes an option off the form and clears it in the working copy, so a hidden option leaves no
// value behind to be saved.
void EditProxyGroupView::removeOption(GroupOption option)
{
    if (!_shown.contains(option))
        return;
    // Must be saved before `clear()` is applied, after which `_values` can no longer be relied on
    // for the old value.
    _removing[option] = _values[option];
    _shown.erase(option);
    // The leaving row keeps its widget and its last value.
    _optionRowParts.erase(option);
    action(proxyGroupFormActionProvider)->update([option](const ProxyGroup &group) { return clear(option, group); });
    placeOptions();
}

void EditProxyGroupView::toggleOption(GroupOption option)
{
    // The state on screen is read now and passed along, so the switch turns from what the user
    // saw: shown on, the tap asks for off.
    const bool shownOn = _values[option].on;
    action(proxyGroupFormActionProvider)->update([option, shownOn](const ProxyGroup &group) {
        return withOptionToggled(option, group, shownOn);
    });
}

// Stores the group and closes the form, or tells why it was refused. If the result is neither
// stored nor refused with issues, the form just stays open.
QCoro::Task<> EditProxyGroupView::save()
{
    // A second call during a running save is dropped, also while the refusal message is open,
    // because `_saving` is cleared after that.
    if (_saving || !_hasData)
        co_return;
    const QPointer<EditProxyGroupView> self(this);
    _saving = true;
    // Stays set for the life of the form. The refresh shows at once the issues held back until a
    // first try, before the writer answers.
    _saveAttempted = true;
    refreshIssues();
    // Held here so that the writer outlives the wait even if the form and its scope are closed.
    const std::shared_ptr<ProxyGroupFormAction> writer = action(proxyGroupFormActionProvider);
    std::exception_ptr failure;
    try {
        QCoro::Task<ProxyGroupSaveResult> saving = writer->save();
        const ProxyGroupSaveResult result = co_await std::move(saving);
        // From the first wait on, members are reached through `self` alone; `this` may be deleted.
        if (self && result.stored) {
            ui::safeNestedPop(self);
        } else if (self && !result.refusal.isEmpty()) {
            const QString message = customIssuesMessage(currentAppLocalizations(), result.refusal);
            QCoro::Task<> telling = showSaveBlocked(self, message);
            co_await std::move(telling);
        }
    } catch (...) {
        // Kept and thrown again at the end, so that `_saving` is cleared first. Otherwise one
        // failed save would block later ones.
        failure = std::current_exception();
    }
    if (self)
        self->_saving = false;
    if (failure)
        std::rethrow_exception(failure);
}

// Takes over the edited definition. It is static and gets a guarded pointer, because the editor
// may call it after the form has closed.
QCoro::Task<> EditProxyGroupView::applyQuickEdit(QPointer<EditProxyGroupView> self, QString text)
{
    if (!self)
        co_return;
    // This comes first on purpose: if it throws, the shown options and both sections are still as
    // before.
    const ProxyGroup next = self->action(proxyGroupFormActionProvider)->applyQuickEdit(text);
    self->_shown = shownIn(next);
    self->_removing.clear();
    ++self->_listKey;
    // Fields keep their own text, so the edited values can only appear in new rows. `_shown` has
    // to be set before this, as the new options section is built from it.
    self->buildGeneral();
    self->buildOptions();
    self->refreshIssues();
}

QCoro::Task<> EditProxyGroupView::quickEdit()
{
    const AppLocalizations &texts = currentAppLocalizations();
    // The editor starts from the working copy, including changes not saved yet, not from the
    // stored group.
    const ProxyGroup group = action(proxyGroupFormActionProvider)->edited();
    const QPointer<EditProxyGroupView> self(this);
    QuickEditApply apply = [self](const QString &text) { return applyQuickEdit(self, text); };
    QCoro::Task<> editing = showCustomQuickEdit(this, std::move(apply), group.definitionYaml(),
                                                texts.definitionNotMap(), EditorSchema::proxyGroup,
                                                quickEditTitle(texts, group));
    co_await std::move(editing);
}

QCoro::Task<> EditProxyGroupView::deleteGroup()
{
    const AppLocalizations &texts = currentAppLocalizations();
    const QPointer<EditProxyGroupView> self(this);
    // Fetched before the question is asked, while the form surely exists.
    const std::shared_ptr<ProxyGroupFormAction> writer = action(proxyGroupFormActionProvider);
    MessageDialog question{.text = texts.confirmDeleteProxyGroup(), .title = texts.tip()};
    QCoro::Task<std::optional<bool>> asking = showMessageDialog(std::move(question));
    const std::optional<bool> answer = co_await std::move(asking);
    // A dismissed dialog gives no value and compares unequal to true, just like a refusal, so
    // deleting needs an explicit yes.
    if (answer != true || !self)
        co_return;
    writer->deleteGroup();
    ui::safeNestedPop(self);
}

QCoro::Task<> EditProxyGroupView::pickType()
{
    const QPointer<EditProxyGroupView> self(this);
    QCoro::Task<std::optional<GroupType>> picking = pick<GroupType>(
        this, currentAppLocalizations().proxyType(), [](cells::Ref &) { return typeSections(); },
        [](const GroupType &type) { return enumName(type); },
        [](cells::Ref &ref) -> std::optional<GroupType> { return groupTypeOf(ref); });
    const std::optional<GroupType> type = co_await std::move(picking);
    // Closing the sheet without a choice leaves the type as it was.
    if (!type || !self)
        co_return;
    // Only the type is written. Values of options that don't apply to the new type stay in the
    // group; the part that watches type and strategy places the rows again.
    const GroupType chosen = *type;
    self->action(proxyGroupFormActionProvider)->update([chosen](const ProxyGroup &group) {
        ProxyGroup next = group;
        next.type = chosen;
        return next;
    });
}

QCoro::Task<> EditProxyGroupView::pickIcon()
{
    const QPointer<EditProxyGroupView> self(this);
    QCoro::Task<std::optional<QString>> picking = routes::iconPicker(this, _icon.value_or(QString()), _name);
    const std::optional<QString> answer = co_await std::move(picking);
    if (!answer || !self)
        co_return;
    // No answer means the picker was dismissed and changes nothing, handled above; an empty answer
    // means the icon was removed and is stored as no value.
    const std::optional<QString> icon = answer->isEmpty() ? std::nullopt : answer;
    self->action(proxyGroupFormActionProvider)->update([icon](const ProxyGroup &group) {
        ProxyGroup next = group;
        next.icon = icon;
        return next;
    });
}

// Opens the picker of one option and writes the choice. Strategy has its own value type; the other
// branch picks a name and treats whatever isn't the empty fallback as the default selection.
QCoro::Task<> EditProxyGroupView::pickOption(GroupOption option)
{
    const AppLocalizations &texts = currentAppLocalizations();
    const QPointer<EditProxyGroupView> self(this);
    // Filled by one of the two branches. Each of them returns early when nothing was chosen, so an
    // empty function never reaches `update()`.
    RecordChange<ProxyGroup> change;
    if (option == GroupOption::strategy) {
        QCoro::Task<std::optional<LoadBalanceStrategy>> picking = pick<LoadBalanceStrategy>(
            this, texts.strategy(), [](cells::Ref &) { return strategySections(); },
            [](const LoadBalanceStrategy &strategy) { return coreValue(strategy); },
            [](cells::Ref &ref) -> std::optional<LoadBalanceStrategy> { return strategyOf(editedGroupOf(ref)); });
        const std::optional<LoadBalanceStrategy> strategy = co_await std::move(picking);
        if (!strategy)
            co_return;
        const LoadBalanceStrategy chosen = *strategy;
        change = [chosen](const ProxyGroup &group) {
            ProxyGroup next = group;
            next.strategy = chosen;
            return next;
        };
    } else {
        const bool fallback = option == GroupOption::emptyFallback;
        QCoro::Task<std::optional<QString>> picking = pick<QString>(
            this, fallback ? texts.emptyFallback() : texts.defaultSelected(),
            [fallback](cells::Ref &ref) {
                // Read again inside the sheet instead of captured, so the labels follow the
                // language in use when the list is built.
                const AppLocalizations &now = currentAppLocalizations();
                return fallback ? emptyFallbackSections(now) : defaultSelectionSections(now, editedGroupOf(ref));
            },
            [](const QString &name) { return name.isEmpty() ? currentAppLocalizations().defaultText() : name; },
            [fallback](cells::Ref &ref) -> std::optional<QString> {
                const ProxyGroup group = editedGroupOf(ref);
                return fallback ? emptyFallbackOf(group) : defaultSelectedOf(group);
            });
        const std::optional<QString> name = co_await std::move(picking);
        if (!name)
            co_return;
        const QString chosen = *name;
        change = [fallback, chosen](const ProxyGroup &group) {
            ProxyGroup next = group;
            if (fallback)
                next.emptyFallback = chosen;
            else
                next.defaultSelected = chosen;
            return next;
        };
    }
    if (self)
        self->action(proxyGroupFormActionProvider)->update(change);
}

// Opens the sheet of options that can still be added. Unlike the pickers above, a pick doesn't
// close the page through `onSelected`: it goes directly to `addOption()`.
QCoro::Task<> EditProxyGroupView::addOptions()
{
    const AppLocalizations &texts = currentAppLocalizations();
    const QPointer<EditProxyGroupView> self(this);
    // A copy of the list as it was on opening. `addOption()` changes `_addable` through
    // `placeOptions()` while the sheet may still be open.
    const QList<ChoiceSection<GroupOption>> sections = addOptionSections(texts, _addable);
    cells::ProviderContainer *container = &cells::containerOf(this);
    const ui::SheetProvider *outer = ui::SheetProvider::of(this);
    PagedSheetBuilder builder = [self, sections, container, outer](QWidget *, ScrollController *) -> QWidget * {
        form::SelectionSheet<GroupOption>::Params params{
            .title = currentAppLocalizations().addSettingEntry(),
            .sections =
                [sections](cells::Ref &) {
                    QList<form::SelectionSection<GroupOption>> out;
                    for (const ChoiceSection<GroupOption> &section : sections)
                        out.append({.title = section.title, .items = section.items, .subtitleOf = {}});
                    return out;
                },
            .labelOf = [](const GroupOption &option) { return labelOf(option, currentAppLocalizations()); },
            .labelBuilder = {},
            .selectedOf = {},
            .onSelected =
                [self](const GroupOption &option) {
                    // A pick that comes after the form closed is dropped.
                    if (self)
                        self->addOption(option);
                },
            .emptyText = std::nullopt,
            .status = {},
            .removeSelected = true,
            .container = container};
        return innerPage(outer, [&](QWidget *host) -> QWidget * {
            return makeScreen<form::SelectionSheet<GroupOption>>(std::move(params), host);
        });
    };
    // The result is of no interest, since the picks have already been applied one by one.
    QCoro::Task<std::optional<bool>> showing = showInSheet<bool>(this, std::move(builder));
    (void)co_await std::move(showing);
}

// Installs the function that opens this form, for a given group or, without one, for a new group.
void fillProxyGroupFormRoute(Routes &table)
{
    table.customProfile.proxyGroupForm = [](QWidget *context, qint64 profileId,
                                            std::optional<ProxyGroup> group) -> QCoro::Task<> {
        // The id -1 is what the view's constructor tests to tell a new group from a stored one, so
        // both places must agree on it.
        const ProxyGroup start = group.value_or(ProxyGroup{.id = -1, .name = QString(), .type = GroupType::Selector});
        return form::showNestedFormSheet<ProxyGroup>(
            context, [](cells::Ref &ref) { return ref.watch(proxyGroupProvider); },
            [](QWidget *parent, ScrollController *controller) {
                return makeScreen<EditProxyGroupView>(parent, controller);
            },
            proxyGroupFormScope(start, profileId), profileId);
    };
}
