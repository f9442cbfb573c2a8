/*
 * Builds the rule form once, with a row for each kind, then shows, hides and fills those rows as
 * the content changes. Data runs in a circle: pickers, switches and the content field update the
 * working copy through ruleFormActionProvider, the watch set up in the constructor computes the
 * content again, and setContent applies it. A picker is a page pushed on the navigator, and its
 * coroutine writes the answer once that page is popped. Save and delete end in safeNestedPop, with
 * _saving and _closing guarding against repeated runs. The route function at the end opens the
 * form in a nested sheet.
 */
#include "app/views/profiles/custom/rule_form_view.h"

#include "app/views/shared/form/custom_issue_views.h"
#include "app/views/shared/form/nested_form_sheet.h"
#include "app/views/shared/form/selection_sheet.h"
#include "app/l10n/l10n.h"
#include "app/shell/navigation/routes.h"
#include "app/actions/rule_form_action.h"
#include "app/widgets/dialogs/message_dialog.h"
#include "app/providers/editor_cells.h"
#include "app/views/profiles/custom/custom_form_actions.h"
#include "app/views/profiles/custom/custom_forms_style.h"
#include "app/widgets/inputs/inline_text_field.h"
#include "app/widgets/inputs/input.h"
#include "app/widgets/lists/form_row.h"
#include "app/widgets/lists/form_row_value.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/paged_sheet.h"
#include "app/screen_support/input_filters.h"
#include "app/screen_support/page_scopes.h"

#include "platform/cells/task.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/ui_navigation.h"

#include <QHBoxLayout>
#include <QHash>
#include <QPointer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Typing or pasting beyond this is cut.
constexpr int kRuleContentMaxLength = 1024;

// One row's place in a grouped section; its item position follows the
// rows shown around it.
struct RowSlot
{
    RuleFormRowKind kind = RuleFormRowKind::type;
    ui::View *host = nullptr;
    ItemPositionProvider *position = nullptr;
};

// One titled group of rows, built for a fixed set of kinds. The pointers own nothing: adding the
// widgets to layouts gives them Qt parents, which delete them.
struct SectionSlot
{
    ui::View *section = nullptr;
    ListHeader *header = nullptr;
    QList<RowSlot> rows;
};

// A row's trailing part: an info button before the value.
QWidget *trailingWith(InfoMessageButton *info, QWidget *value)
{
    // The layout makes both widgets children of the box. The box itself starts without a parent,
    // so the caller has to place it.
    auto *box = new QWidget;
    auto *line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(defaultRuleForm.infoGap);
    line->addWidget(info, 0, Qt::AlignVCenter);
    line->addWidget(value, 0, Qt::AlignVCenter);
    return box;
}

// A selection page of the sheet over `choices`; answers the picked value.
QCoro::Task<std::optional<QString>> pickIn(QWidget *context, QString title,
                                           std::function<QList<RuleChoiceSection>(cells::Ref &)> choices,
                                           std::function<std::optional<QString>(cells::Ref &)> current,
                                           std::optional<QString> emptyText)
{
    // The page is built later by the route, so the form's container is looked up now and passed
    // on. Through it the page's `choices` and `current` read the providers as this form sees them,
    // the rule under edit included.
    cells::ProviderContainer *container = &cells::containerOf(context);
    PagedSheetBuilder builder = [container, title, choices, current, emptyText](QWidget *parent,
                                                                                 ScrollController *) -> QWidget * {
        using Sheet = form::SelectionSheet<QString>;
        // onSelected must be supplied before the page exists, so it captures a shared slot that is
        // filled after makeScreen. The QPointer in the slot turns null when the page is destroyed,
        // and a selection arriving after that does nothing.
        auto page = std::make_shared<QPointer<QWidget>>();
        Sheet::Params params{
            .title = title,
            .sections =
                [choices](cells::Ref &ref) {
                    QList<form::SelectionSection<QString>> out;
                    for (const RuleChoiceSection &section : choices(ref)) {
                        QList<QString> items;
                        // Subtitles are kept per section, so a group and a proxy of the same name
                        // in different sections each keep their own second line. The lambda below
                        // copies the hash because it outlives this loop.
                        QHash<QString, QString> subtitles;
                        for (const RuleChoice &choice : section.choices) {
                            items.append(choice.value);
                            if (choice.subtitle)
                                subtitles.insert(choice.value, *choice.subtitle);
                        }
                        out.append({.title = section.title,
                                    .items = items,
                                    .subtitleOf = [subtitles](const QString &value) -> std::optional<QString> {
                                        const auto it = subtitles.constFind(value);
                                        return it == subtitles.cend() ? std::nullopt : std::optional<QString>(*it);
                                    }});
                    }
                    return out;
                },
            .labelOf = [](const QString &value) { return value; },
            .labelBuilder = {},
            .selectedOf = current,
            .onSelected =
                [page](const QString &value) {
                    // The sheet's own pop would close the whole sheet: only
                    // this page of its navigator goes.
                    if (*page)
                        if (ui::Navigator *navigator = ui::Navigator::of(*page))
                            navigator->pop(std::any(value));
                },
            .emptyText = emptyText,
            .status = {},
            .removeSelected = false,
            .container = container,
        };
        QWidget *made = makeScreen<Sheet>(std::move(params), parent);
        *page = made;
        return made;
    };
    // The answer is the value given to the navigator's pop in onSelected, which has to hold a
    // QString to match push<QString>. The callers treat an empty answer as no change.
    QCoro::Task<std::optional<QString>> pushing =
        ui::navigatorOf(context).push<QString>(std::make_unique<PagedSheetRoute>(std::move(builder)));
    co_return co_await std::move(pushing);
}

} // namespace

// The widgets that setContent has to reach again after construction. The pointers do not own them;
// the Qt parent tree does.
struct RuleFormView::Parts
{
    QHash<RuleFormRowKind, FormRow *> rows;
    QList<SectionSlot> sections;
    FormRowValue *typeValue = nullptr;
    // Null until setContent first meets a content row: a form opened on a MATCH or RULE_SET rule
    // has no field yet.
    InlineTextField *contentField = nullptr;
    QWidget *contentBox = nullptr;
    QHBoxLayout *contentLine = nullptr;
    InfoMessageButton *contentInfo = nullptr;
    FormRowValue *ruleSetValue = nullptr;
    InfoMessageButton *ruleSetInfo = nullptr;
    FormRowValue *targetValue = nullptr;
    InfoMessageButton *targetInfo = nullptr;
    FormRowValue *subRuleValue = nullptr;
    CommonSwitch *noResolve = nullptr;
    CommonSwitch *src = nullptr;
};

RuleFormView::RuleFormView(qint64 profileId, ScrollController *controller, QWidget *parent)
    : Screen(parent)
    , _profileId(profileId)
    , _parts(std::make_unique<Parts>())
{
    const AppLocalizations &texts = currentAppLocalizations();
    Parts &p = *_parts;
    // Makes a press handler out of a member coroutine. The handler holds a QPointer instead of a
    // bare `this`, so a press that arrives after the form is gone starts nothing.
    const auto spawnTask = [this](QCoro::Task<> (RuleFormView::*task)(), const QString &what) {
        QPointer<RuleFormView> self(this);
        return [self, task, what] {
            if (self)
                cells::spawn((self.data()->*task)(), what);
        };
    };
    // An empty onPressed leaves the row without a press handler, as for the content and switch
    // rows, where the trailing widget takes the input. The layout further down finds rows by kind
    // in this hash, so a kind listed there must have been made here first.
    const auto makeRow = [&](RuleFormRowKind kind, QWidget *trailing, std::function<void()> onPressed) {
        auto *row = new FormRow;
        row->setTrailing(trailing);
        if (onPressed)
            row->setOnPressed(std::move(onPressed));
        p.rows.insert(kind, row);
        return row;
    };

    p.typeValue = new FormRowValue;
    makeRow(RuleFormRowKind::type, p.typeValue, spawnTask(&RuleFormView::pickType, u"rule type picker"_s));

    // The field starts from the rule's content, so it is made at the first
    // content; from then on only its own edits change the content.
    p.contentInfo = new InfoMessageButton;
    p.contentBox = new QWidget;
    p.contentLine = new QHBoxLayout(p.contentBox);
    p.contentLine->setContentsMargins(0, 0, 0, 0);
    p.contentLine->setSpacing(defaultRuleForm.infoGap);
    p.contentLine->addWidget(p.contentInfo, 0, Qt::AlignVCenter);
    makeRow(RuleFormRowKind::content, p.contentBox, {});

    p.ruleSetInfo = new InfoMessageButton;
    p.ruleSetValue = new FormRowValue;
    makeRow(RuleFormRowKind::ruleSet, trailingWith(p.ruleSetInfo, p.ruleSetValue),
            spawnTask(&RuleFormView::pickRuleSet, u"rule set picker"_s));

    p.targetInfo = new InfoMessageButton;
    p.targetValue = new FormRowValue;
    makeRow(RuleFormRowKind::target, trailingWith(p.targetInfo, p.targetValue),
            spawnTask(&RuleFormView::pickTarget, u"split strategy picker"_s));

    p.subRuleValue = new FormRowValue;
    makeRow(RuleFormRowKind::subRule, p.subRuleValue, spawnTask(&RuleFormView::pickSubRule, u"sub-rule picker"_s));

    // Both switches start off and get their real state from setContent. Their handlers write only
    // the working copy: turning src on changes the noResolve switch by way of the watch, which
    // brings that row back as on and disabled.
    p.noResolve = new CommonSwitch(false, [this](bool on) {
        action(ruleFormActionProvider)->update([on](Rule rule) {
            rule.noResolve = on;
            return rule;
        });
    });
    makeRow(RuleFormRowKind::noResolve, p.noResolve, {});
    p.src = new CommonSwitch(false, [this](bool on) {
        action(ruleFormActionProvider)->update([on](Rule rule) {
            rule.src = on;
            return rule;
        });
    });
    makeRow(RuleFormRowKind::src, p.src, {});

    makeRow(RuleFormRowKind::remove, nullptr, spawnTask(&RuleFormView::confirmDelete, u"delete rule"_s));

    // Every row the form can show, in its section's order; a content shows
    // some of them.
    const QList<QList<RuleFormRowKind>> layout = {
        {RuleFormRowKind::type, RuleFormRowKind::content, RuleFormRowKind::ruleSet, RuleFormRowKind::target,
         RuleFormRowKind::subRule},
        {RuleFormRowKind::noResolve, RuleFormRowKind::src},
        {RuleFormRowKind::remove},
    };
    auto *column = new QWidget;
    auto *sections = new QVBoxLayout(column);
    sections->setContentsMargins(defaultRuleForm.side, 0, defaultRuleForm.side, defaultRuleForm.bottom);
    sections->setSpacing(defaultRuleForm.sectionGap);
    for (const QList<RuleFormRowKind> &kinds : layout) {
        SectionSlot slot;
        slot.section = new ui::View;
        auto *sectionColumn = new QVBoxLayout(slot.section);
        sectionColumn->setContentsMargins(0, 0, 0, 0);
        sectionColumn->setSpacing(0);
        slot.header = new ListHeader(QString());
        sectionColumn->addWidget(slot.header);
        for (const RuleFormRowKind kind : kinds) {
            RowSlot rowSlot{.kind = kind, .host = new ui::View, .position = nullptr};
            // Starts as the position of a row standing alone; setContent sets the real one from
            // the rows visible around it.
            rowSlot.position = new ItemPositionProvider(rowSlot.host, ItemPosition::startAndEnd);
            auto *hostColumn = new QVBoxLayout(rowSlot.host);
            hostColumn->setContentsMargins(0, 0, 0, 0);
            hostColumn->addWidget(p.rows.value(kind));
            sectionColumn->addWidget(rowSlot.host);
            // Rows and sections start hidden, and setContent reveals those the content has. A kind
            // missing from the content therefore needs no handling of its own.
            rowSlot.host->hide();
            slot.rows.append(rowSlot);
        }
        slot.section->hide();
        sections->addWidget(slot.section);
        p.sections.append(slot);
    }
    // Takes up the spare height, so a short form stays at the top instead of spreading its
    // sections.
    sections->addStretch(1);

    auto *scroll = new ScrollView(nullptr, controller);
    scroll->setWidget(column);
    _scaffold = new CommonScaffold(this, new AppBarClearance(nullptr, scroll), scaffoldContent(texts.addRule()));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(_scaffold);

    // Gives the sheet the same save as the bar's action. The QPointer lets the sheet call it even
    // when the view is already gone.
    form::NestedFormSheetBase::bindSave(this, [self = QPointer<RuleFormView>(this)] { return saveOf(self); });
    // Has to come after the rows, sections and scaffold are made, because setContent uses them
    // all.
    watch().part([this](cells::Ref &ref) { setContent(ruleFormContent(ref, _profileId)); });
}

// Defined here because the unique_ptr needs the complete Parts to delete it, and Parts is complete
// only in this file.
RuleFormView::~RuleFormView() = default;

CommonScaffoldContent RuleFormView::scaffoldContent(const QString &title)
{
    // Title and bar actions travel in one value, so changing the title means handing in the save
    // action again.
    return {.title = title, .barActions = customFormActions([self = QPointer<RuleFormView>(this)] {
                if (self)
                    cells::spawn(self->save(), u"save rule"_s);
            })};
}

QCoro::Task<> RuleFormView::saveOf(QPointer<RuleFormView> self)
{
    // The pointer is a parameter and so lives in the coroutine's own frame. It stays usable during
    // the wait even if the lambda that started the save is destroyed.
    if (!self)
        co_return;
    QCoro::Task<> saving = self->save();
    co_await std::move(saving);
}

FormRow *RuleFormView::row(RuleFormRowKind kind) const
{
    return _parts->rows.value(kind);
}

void RuleFormView::setContent(const RuleFormContent &content)
{
    // Compared before the assignment below, while _content still holds the previous content. The
    // scaffold is then left alone on updates that keep the title, such as those caused by typing.
    const bool titleChanged = content.title != _content.title;
    _content = content;
    Parts &p = *_parts;
    if (titleChanged)
        _scaffold->setContent(scaffoldContent(content.title));
    // Turns the sections into lookups by kind, which works because ruleFormRows emits each kind at
    // most once. The stored pointers lead into `content` and must not be kept beyond this call.
    QHash<RuleFormRowKind, const RuleFormRow *> shown;
    QHash<RuleFormRowKind, QString> sectionTitles;
    for (const RuleFormSection &section : content.sections)
        for (const RuleFormRow &row : section.rows) {
            shown.insert(row.kind, &row);
            sectionTitles.insert(row.kind, section.title);
        }
    for (SectionSlot &slot : p.sections) {
        QList<RowSlot *> visible;
        for (RowSlot &rowSlot : slot.rows)
            if (shown.contains(rowSlot.kind))
                visible.append(&rowSlot);
        for (RowSlot &rowSlot : slot.rows)
            rowSlot.host->setVisible(shown.contains(rowSlot.kind));
        // Positions count visible rows only. A RULE_SET rule shows three of the five rows of the
        // first section, so they get indexes 0, 1 and 2 of 3, with the type row first and the
        // target row last.
        for (int i = 0; i < visible.size(); ++i)
            visible[i]->position->setValue(itemPositionOf(i, int(visible.size())));
        slot.section->setVisible(!visible.isEmpty());
        // One row is enough to find the header's text, as the visible rows of a slot all come from
        // the same content section. The layout in the constructor must keep grouping the kinds the
        // way ruleFormRows does.
        if (!visible.isEmpty())
            slot.header->titleText()->setText(sectionTitles.value(visible.first()->kind));
    }
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
        const RuleFormRow &row = **it;
        FormRow *widget = p.rows.value(row.kind);
        widget->setContent({.title = row.title, .invalid = row.invalid, .destructive = row.inError && row.kind == RuleFormRowKind::remove});
        const FormRowValueContent value{.text = row.value, .error = row.inError};
        switch (row.kind) {
        case RuleFormRowKind::type:
            p.typeValue->setContent(value);
            break;
        case RuleFormRowKind::content:
            p.contentInfo->setMessage(row.info.value_or(QString()));
            p.contentInfo->setVisible(row.info.has_value());
            // Every edit comes back here through the working copy. Leaving an existing field alone
            // keeps its cursor and selection in place while the user types, and a field hidden by
            // a change of type keeps its text.
            if (!p.contentField) {
                p.contentField = new InlineTextField(
                    {.text = content.contentText,
                     .hint = currentAppLocalizations().inputRuleContent(),
                     .inputRules = TextInputLimits::limit(kRuleContentMaxLength),
                     .label = row.title,
                     .onChanged = [this](const QString &text) { contentEdited(text); }});
                p.contentField->setMinimumWidth(defaultRuleForm.fieldMinWidth);
                p.contentLine->addWidget(p.contentField, 1, Qt::AlignVCenter);
            }
            break;
        case RuleFormRowKind::ruleSet:
            p.ruleSetInfo->setMessage(row.info.value_or(QString()));
            p.ruleSetInfo->setVisible(row.info.has_value());
            p.ruleSetValue->setContent(value);
            break;
        case RuleFormRowKind::target:
            p.targetInfo->setMessage(row.info.value_or(QString()));
            p.targetInfo->setVisible(row.info.has_value());
            p.targetValue->setContent(value);
            break;
        case RuleFormRowKind::subRule:
            p.subRuleValue->setContent(value);
            break;
        case RuleFormRowKind::noResolve:
            p.noResolve->setValue(row.on);
            p.noResolve->setEnabled(row.enabled);
            break;
        case RuleFormRowKind::src:
            p.src->setValue(row.on);
            break;
        case RuleFormRowKind::remove:
            break;
        }
    }
}

void RuleFormView::contentEdited(const QString &text)
{
    // Capturing the text by reference relies on update running the function before it returns. A
    // cleared field stores an empty string, not an absent content.
    action(ruleFormActionProvider)->update([&text](Rule rule) {
        rule.content = text;
        return rule;
    });
}

QCoro::Task<> RuleFormView::save()
{
    // A second request does nothing while a save is running or once the form has begun to close.
    // _saving is set before the first wait, so an overlapping call already finds it.
    if (_closing || _saving)
        co_return;
    QPointer<RuleFormView> self(this);
    _saving = true;
    RuleSaveResult result;
    try {
        QCoro::Task<RuleSaveResult> saving = action(ruleFormActionProvider)->save();
        result = co_await std::move(saving);
    } catch (...) {
        // A failed store leaves the form open for another try.
        if (self)
            self->_saving = false;
        // The error goes on to whoever awaits or spawned the save; only the flag is put back here.
        throw;
    }
    // The form can be destroyed during the wait, so no member may be touched before this check.
    if (!self)
        co_return;
    self->_saving = false;
    if (result.stored) {
        // Set before the pop and left set, so neither save nor delete can start again while the
        // page still exists.
        self->_closing = true;
        ui::safeNestedPop(self.data());
        co_return;
    }
    // A refused rule is an ordinary result, not an exception: the form stays open with its edits
    // and the reason is shown. _saving is already false here, so the user can correct the rule and
    // save again.
    QCoro::Task<> showing = showSaveBlocked(self.data(), result.error.value_or(QString()));
    co_await std::move(showing);
}

QCoro::Task<> RuleFormView::confirmDelete()
{
    if (_closing)
        co_return;
    QPointer<RuleFormView> self(this);
    const AppLocalizations &texts = currentAppLocalizations();
    MessageDialog question{.text = texts.deleteTip(texts.rule()), .title = texts.tip()};
    QCoro::Task<std::optional<bool>> asking = showMessageDialog(std::move(question));
    const std::optional<bool> answer = co_await std::move(asking);
    // An empty optional also differs from true, so closing the question without an answer counts
    // as a no. _closing is tested again because a save may have finished while the question was
    // open, and the form must not be popped twice.
    if (!self || answer != true || self->_closing)
        co_return;
    self->action(ruleFormActionProvider)->deleteRule();
    self->_closing = true;
    ui::safeNestedPop(self.data());
}

QCoro::Task<> RuleFormView::pickType()
{
    QPointer<RuleFormView> self(this);
    QCoro::Task<std::optional<QString>> picking = pickIn(
        this, currentAppLocalizations().proxyType(), [](cells::Ref &) { return ruleTypeChoices(); },
        [](cells::Ref &ref) -> std::optional<QString> { return ruleTypeName(ref.watch(ruleProvider).ruleAction); },
        std::nullopt);
    const std::optional<QString> picked = co_await std::move(picking);
    // The picker works with names, so the answer is turned back into an action. No answer and an
    // unknown name both end in the return below.
    const std::optional<RuleAction> type = picked ? ruleTypeOfName(*picked) : std::nullopt;
    if (!self || !type)
        co_return;
    self->action(ruleFormActionProvider)->update([type](Rule rule) {
        // Only the action is set here; the content, rule set and target are left as they are, so
        // going to MATCH and back does not clear them in this step.
        rule.ruleAction = *type;
        return rule;
    });
}

QCoro::Task<> RuleFormView::pickRuleSet()
{
    QPointer<RuleFormView> self(this);
    const AppLocalizations &texts = currentAppLocalizations();
    QCoro::Task<std::optional<QString>> picking =
        pickIn(this, texts.ruleSet(), [](cells::Ref &ref) { return ruleSetChoices(ref); },
               [](cells::Ref &ref) { return ref.watch(ruleProvider).ruleProvider; }, texts.proxyProvidersEmpty());
    const std::optional<QString> picked = co_await std::move(picking);
    if (!self || !picked)
        co_return;
    // The name is written without a check. ruleFormContent judges it when the watch runs, and a
    // name that does not hold in the profile is then marked in the row.
    self->action(ruleFormActionProvider)->update([&picked](Rule rule) {
        rule.ruleProvider = *picked;
        return rule;
    });
}

QCoro::Task<> RuleFormView::pickTarget()
{
    QPointer<RuleFormView> self(this);
    // Copied out so that the choices function, which the picker page runs, does not reach into
    // this view.
    const qint64 profileId = _profileId;
    QCoro::Task<std::optional<QString>> picking =
        pickIn(this, currentAppLocalizations().splitStrategy(),
               [profileId](cells::Ref &ref) { return ruleTargetChoices(ref, profileId); },
               [](cells::Ref &ref) { return ref.watch(ruleProvider).ruleTarget; }, std::nullopt);
    const std::optional<QString> picked = co_await std::move(picking);
    if (!self || !picked)
        co_return;
    self->action(ruleFormActionProvider)->update([&picked](Rule rule) {
        rule.ruleTarget = *picked;
        return rule;
    });
}

QCoro::Task<> RuleFormView::pickSubRule()
{
    QPointer<RuleFormView> self(this);
    const AppLocalizations &texts = currentAppLocalizations();
    // subRuleChoices offers nothing to pick, so the text for an empty list is passed along for the
    // page to show.
    QCoro::Task<std::optional<QString>> picking =
        pickIn(this, texts.subRule(), [](cells::Ref &) { return subRuleChoices(); },
               [](cells::Ref &ref) { return ref.watch(ruleProvider).subRule; }, texts.subRuleEmpty());
    const std::optional<QString> picked = co_await std::move(picking);
    if (!self || !picked)
        co_return;
    self->action(ruleFormActionProvider)->update([&picked](Rule rule) {
        rule.subRule = *picked;
        return rule;
    });
}

void fillRuleFormRoute(Routes &table)
{
    // The lambda is itself a coroutine and captures nothing: captures would live in the lambda
    // object, not in the coroutine's frame, while parameters are copied into the frame.
    table.customProfile.ruleForm = [](QWidget *context, qint64 profileId, std::optional<Rule> rule) -> QCoro::Task<> {
        const Rule start = rule.value_or(Rule::init());
        // The builder passes on only the profile id. The starting rule goes into ruleFormScope
        // instead, and the view reads it back through ruleProvider, so the form and its pickers
        // share one working copy.
        PagedSheetBuilder builder = [profileId](QWidget *parent, ScrollController *controller) -> QWidget * {
            return makeScreen<RuleFormView>(profileId, controller, parent);
        };
        std::function<Rule(cells::Ref &)> valueOf = [](cells::Ref &ref) { return ref.watch(ruleProvider); };
        QCoro::Task<> showing = form::showNestedFormSheet<Rule>(context, std::move(valueOf), std::move(builder),
                                                                ruleFormScope(start, profileId), profileId);
        co_await std::move(showing);
    };
}
