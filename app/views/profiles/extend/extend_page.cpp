/*
 * Builds the page for changing how one profile is extended: a mode header and, below it, either
 * the added rules with the MATCH target or the choice of a script. Data runs in a circle. A press
 * writes to a profile, a rule list or the selection cell in the container, and the watch part
 * registered by each screen brings the new value back to its widgets, so press handlers do not
 * update widgets themselves. ExtendView puts the profile id into the widget tree before its
 * children are made, because they look it up in their constructors. Coroutines that await a dialog
 * hold their screen through a QPointer and stop if it has gone.
 */
#include "app/views/profiles/extend/extend_page.h"

#include "app/common/foundation/unique_id.h"
#include "app/common/ui/page_scopes.h"
#include "app/l10n/l10n.h"
#include "app/providers/action/setup_action.h"
#include "app/providers/app_state.h"
#include "app/providers/dialogs.h"
#include "app/providers/profiles.h"
#include "app/providers/rules.h"
#include "app/providers/scripts.h"
#include "app/providers/state/profile_state.h"
#include "app/views/profiles/extend/global_added_rules_page.h"
#include "app/widgets/buttons.h"
#include "app/widgets/card.h"
#include "app/widgets/effect.h"
#include "app/widgets/input.h"
#include "app/widgets/list.h"
#include "app/widgets/monospace.h"
#include "app/widgets/navigation.h"
#include "app/widgets/page_routes.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll.h"
#include "app/widgets/scroll_behavior.h"
#include "app/widgets/super_reorderable_list.h"

#include "platform/ui/look_styles.h"
#include "platform/ui/navigation.h"
#include "platform/ui/navigator.h"
#include "platform/ui/pop_scope.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace extendview {

namespace pagedetail {

// The rule row is the one child of its list row by this name.
const QString kRuleRowName = QStringLiteral("ruleRow");

// Like the other glyph functions below, it builds its shape on the first call and returns a
// reference to the same static object from then on.
const Glyph &starGlyph()
{
    // The ten points alternate between tips and notches, starting at the top tip (12, 3), and
    // `closed` joins the last notch to it. The shape mirrors about x = 12, so paired x values add
    // up to 24, such as 14.6 and 9.4; move both points of a pair together.
    static const Glyph glyph({GlyphPolyline{.vertices = {{12, 3, 1}, {14.6, 8.6, 1}, {20.6, 9.2, 1}, {16.1, 13.3, 1},
                                                         {17.4, 19.3, 1}, {12, 16.2, 1}, {6.6, 19.3, 1}, {7.9, 13.3, 1},
                                                         {3.4, 9.2, 1}, {9.4, 8.6, 1}},
                                            .closed = true}});
    return glyph;
}

const Glyph &codeGlyph()
{
    // Two angle brackets mirrored about x = 12 (8.5 with 15.5, 3.5 with 20.5), and a slash whose
    // middle is (12, 12).
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{8.5, 7, 0}, {3.5, 12, 1}, {8.5, 17, 0}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{15.5, 7, 0}, {20.5, 12, 1}, {15.5, 17, 0}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{13.5, 5, 0}, {10.5, 19, 0}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &addGlyph()
{
    // Two strokes, each running from 5 to 19, so they cross in their middles at (12, 12).
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{12, 5}, {12, 19}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{5, 12}, {19, 12}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &deleteGlyph()
{
    // The lid, the handle on it and the can below all meet at y = 6.5; moving the lid means moving
    // the ends of the other two lines as well. The can narrows from x 6 to 18 at the top to x 7 to
    // 17 at the bottom.
    static const Glyph glyph({
        GlyphPolyline{.vertices = {{4, 6.5}, {20, 6.5}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{9.5, 6.5, 0}, {9.5, 4, 1}, {14.5, 4, 1}, {14.5, 6.5, 0}}, .role = GlyphRole::line},
        GlyphPolyline{.vertices = {{6, 6.5, 0}, {7, 20, 1.5}, {17, 20, 1.5}, {18, 6.5, 0}}, .role = GlyphRole::line},
    });
    return glyph;
}

const Glyph &boltGlyph()
{
    // The outline maps onto itself when turned half way round (12, 12): (13.5, 2.5) pairs with
    // (10.5, 21.5), and (5, 13.5) with (19, 10.5). A changed point needs the same change in its
    // partner.
    static const Glyph glyph({GlyphPolyline{
        .vertices = {{13.5, 2.5, 0.8}, {5, 13.5, 0.8}, {11.5, 13.5, 0}, {10.5, 21.5, 0.8}, {19, 10.5, 0.8}, {12.5, 10.5, 0}},
        .closed = true}});
    return glyph;
}

// The button is made without a parent, so the caller has to place it; `rebuildHeader` does so by
// adding it to the layout of `_headerActions`, which reparents it.
Button *iconButton(const Glyph &glyph, const QString &tooltip, std::function<void()> onPressed)
{
    auto *button = new Button(ButtonKind::icon);
    button->setIcon(glyph);
    button->setTooltip(tooltip);
    button->setOnPressed(std::move(onPressed));
    return button;
}

// Looks the id up from `widget` and answers 0 when no scope is found. The screens call it once
// with their parent and keep the result, so the scope must be in place before they are
// constructed.
qint64 profileIdOf(QWidget *widget)
{
    const ProfileIdProvider *scope = ProfileIdProvider::of(widget);
    return scope ? scope->profileId() : 0;
}

ui::TextStyle monospaceBodyMedium(const ui::ThemeContext &theme, bool error)
{
    const QColor colour = error ? theme.colorScheme.error : theme.colorScheme.onSurfaceVariant;
    return toJetBrainsMono(theme.textTheme.bodyMedium).withColor(colour);
}

// A header of the content, in the list-header style.
ListHeader *contentHeader(const QString &title, QList<QWidget *> actions = {})
{
    return new ListHeader(title, std::move(actions), QMarginsF(16, 0, 16, 0));
}

// Takes a function instead of a finished profile: each caller copies the profile it is given and
// sets just one field, so the other fields are carried over from that profile and not from a copy
// the screen holds.
void rewriteProfile(Screen *screen, qint64 id, Profiles::Rewrite fn)
{
    screen->container().notifier(profilesProvider).updateProfile(id, fn);
}

} // namespace pagedetail

using pagedetail::profileIdOf;

ExtendTitle::ExtendTitle(QWidget *parent)
    : Screen(parent)
    , _profileId(profileIdOf(parent))
{
    const AppLocalizations &texts = currentAppLocalizations();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(pagedetail::contentHeader(texts.extendMode()));

    auto cardOf = [this](ExtendType type, const QString &label, const Glyph &glyph) {
        auto *card = new CommonCard(
            {.onPressed = [this, type] {
                 // The press only stores the mode and does not mark the card. The marking follows
                 // when the watch part below sees the new type.
                 pagedetail::rewriteProfile(this, _profileId, [type](const Profile &p) {
                     return p.copyWith([type](Profile &q) { q.extendType = type; });
                 });
             },
             .info = Info{label, glyph},
             .infoPadding = QMarginsF(16, 14, 20, 14)},
            nullptr);
        // `Maximum` keeps the card from growing beyond its size hint; the stretch added after both
        // cards takes the remaining width.
        card->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        return card;
    };
    _standard = cardOf(ExtendType::standard, texts.standard(), pagedetail::starGlyph());
    _script = cardOf(ExtendType::script, texts.script(), pagedetail::codeGlyph());
    auto *cards = new QHBoxLayout;
    cards->setContentsMargins(16, 4, 16, 0);
    cards->setSpacing(16);
    cards->addWidget(_standard);
    cards->addWidget(_script);
    cards->addStretch(1);
    column->addLayout(cards);
    column->addSpacing(12);

    _description = new RowText({}, [](const ui::ThemeContext &theme) {
        return theme.textTheme.bodySmall.withColor(theme.colorScheme.onSurface).toLight();
    });
    auto *description = new QHBoxLayout;
    description->setContentsMargins(16, 0, 16, 0);
    description->addWidget(_description);
    column->addLayout(description);

    watch().part([this](cells::Ref &ref) {
        _content = titleContent(currentAppLocalizations(), ref.watch(extendTypeProvider(_profileId)));
        // Relies on the order of `TitleContent::cards`, standard at 0 and script at 1. A changed
        // order there would mark the wrong card.
        _standard->setSelected(_content.cards.at(0).selected);
        _script->setSelected(_content.cards.at(1).selected);
        _description->setText(_content.description);
    });
}

CommonCard *ExtendTitle::card(ExtendType type) const
{
    return type == ExtendType::script ? _script : _standard;
}

MatchTargetItem::MatchTargetItem(QWidget *parent)
    : Screen(parent)
    , _profileId(profileIdOf(parent))
{
    // The style callback reads `_content.error` when it runs, so `_content` has to hold the new
    // state before the text is set again.
    _text = new RowText({}, [this](const ui::ThemeContext &theme) {
        return pagedetail::monospaceBodyMedium(theme, _content.error);
    }, 1);
    _button = new MoreActionButton(currentAppLocalizations().matchTarget(), [this] { select(); }, _text, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_button);

    watch().part([this](cells::Ref &ref) {
        // A profile that is not found counts as one without a stored target, and a configuration
        // without a value is passed on as null.
        const std::optional<Profile> profile = ref.watch(profileProvider(_profileId));
        const cells::AsyncValue<ClashConfig> config = ref.watch(clashConfigProvider(_profileId));
        const MatchTargetContent next = matchTargetContent(
            currentAppLocalizations(), profile ? profile->matchTarget : std::nullopt, config.valueOrNull());
        // When the error flag flips, the colour must change even if the wording does not. Emptying
        // the text first makes the following `setText` a real change: "Proxy" going from known to
        // unknown passes through "" and back to "Proxy".
        const bool restyle = next.error != _content.error;
        _content = next;
        if (restyle)
            _text->setText({});
        _text->setText(_content.text);
    });
}

void MatchTargetItem::select()
{
    // The lambda captures nothing and takes the pointer as a parameter, because parameters are
    // copied into the coroutine frame while captures would die with the temporary lambda at the
    // end of this statement.
    [](QPointer<MatchTargetItem> self) -> QCoro::Task<> {
        if (self)
            co_await self->handleSelect();
    }(this);
}

QCoro::Task<> MatchTargetItem::handleSelect()
{
    const qint64 id = _profileId;
    const AppLocalizations &texts = currentAppLocalizations();
    // The callbacks capture the id by value and not `this`, so they do not depend on this row
    // while the sheet is open.
    TextSelection selection{
        .title = texts.matchTarget(),
        .sections =
            [id](cells::Ref &ref) {
                // Watched and not just read, so a configuration that arrives while the sheet is
                // open can fill in the groups and proxies.
                const cells::AsyncValue<ClashConfig> config = ref.watch(clashConfigProvider(id));
                return matchTargetSections(currentAppLocalizations(), config.valueOrNull());
            },
        .marked =
            [id](cells::Ref &ref) {
                const std::optional<Profile> profile = ref.watch(profileProvider(id));
                return markedMatchTarget(profile ? profile->matchTarget : std::nullopt);
            },
        .labelOf =
            [](const QString &text) { return text.isEmpty() ? currentAppLocalizations().followProfile() : text; },
    };
    QPointer<MatchTargetItem> self(this);
    const std::optional<QString> picked = co_await ExtendRuleViews::instance().selectText(this, std::move(selection));
    // No answer and an empty answer differ. Without an answer the profile stays as it is; the
    // empty text is the "Follow profile" entry, which `matchTargetOfPick` turns into none, so the
    // stored target is cleared.
    if (!self || !picked)
        co_return;
    const std::optional<QString> target = matchTargetOfPick(*picked);
    pagedetail::rewriteProfile(self, id, [target](const Profile &p) {
        return p.copyWith([&](Profile &q) { q.matchTarget = target; });
    });
}

// The unique selection key gives this content a selection cell of its own. The list starts with no
// rows and the header with no buttons; both are filled by `refresh`, which is why the watch part
// is registered after all the widgets it writes to.
StandardContent::StandardContent(QWidget *parent)
    : Screen(parent)
    , _profileId(profileIdOf(parent))
    , _selectionKey(uniqueId())
{
    const AppLocalizations &texts = currentAppLocalizations();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 24, 0, 0);
    column->setSpacing(0);

    _headerActions = new QWidget;
    auto *actions = new QHBoxLayout(_headerActions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(4);
    column->addWidget(pagedetail::contentHeader(texts.addedRules(), {_headerActions}));
    column->addSpacing(8);

    _list = new SuperSliverReorderableList(
        [this](int index) { return buildRow(index); }, 0,
        [this](int from, int to) {
            // The move goes to the rule list in the container, and the new order comes back
            // through the watch part, where `refresh` finds a changed list.
            container().notifier(profileRulesProvider(_profileId)).order(from, to);
        },
        SuperSliverReorderableList::Options{
            .autoScrollerVelocityScalar = 50,
            .proxyDecorator = [](QWidget *row, ui::Animation &lift,
                                 QWidget *parent) { return commonProxyDecorator(row, lift, parent); },
        });
    auto *listRow = new QHBoxLayout;
    listRow->setContentsMargins(16, 0, 16, 0);
    listRow->addWidget(_list);
    column->addLayout(listRow);
    column->addSpacing(16);

    _matchTarget = new MatchTargetItem(this);
    // The rows carry their own side insets.
    auto *rows = new QVBoxLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(_matchTarget);
    _globalRules = new MoreActionButton(texts.controlGlobalAddedRules(), [this] { openGlobalRules(); });
    rows->addWidget(_globalRules);
    column->addLayout(rows);

    new ui::CommonPopScope(this, [self = QPointer<StandardContent>(this)](QWidget *) -> QCoro::Task<bool> {
        // A content that has already gone does not hold the page back. With rules selected, the
        // first back press clears the selection and answers false; the next one, with nothing
        // selected, answers true.
        co_return !self || self->handleBack();
    });

    _selectionAlive = container().listen(itemsProvider(_selectionKey), [](const QSet<QString> &) {});
    watch().part([this](cells::Ref &ref) {
        const cells::AsyncValue<QList<Rule>> rules = ref.watch(profileRulesProvider(_profileId));
        const QSet<QString> selection = ref.watch(itemsProvider(_selectionKey));
        // Rules without a value, as while they load, are shown as an empty list.
        refresh(rules.valueOrNull() ? *rules.valueOrNull() : QList<Rule>(), selection);
    });
}

// The watch part uses `_content`, `_rules` and the widgets, so it is closed while these members
// still exist, before the base class is destroyed.
StandardContent::~StandardContent()
{
    watch().close();
}

// Brings the widgets in line with the rules and the selection. `_rules` is compared before it is
// overwritten, and `_content` is replaced before the list is touched, because `buildRow` reads it.
void StandardContent::refresh(const QList<Rule> &rules, const QSet<QString> &selection)
{
    AddedRulesContent next =
        addedRulesContent(currentAppLocalizations(), rules, selection, ExtendRuleViews::instance().presetsAvailable());
    const bool listChanged = rules != _rules;
    _rules = rules;
    _content = std::move(next);
    rebuildHeader();
    // Going from 5 rules to 3 changes the item count; an edit or a reorder that leaves 5 needs a
    // reload, since the count alone would not show it.
    if (listChanged && _list->itemCount() != int(_rules.size())) {
        _list->setItemCount(int(_rules.size()));
    } else if (listChanged) {
        _list->reload();
    } else {
        // Here only the selection or the selecting state can differ, so existing rows are updated
        // in place and stay alive while a press on one of them is still running. A row without a
        // widget is skipped and gets its content in `buildRow`.
        for (int i = 0; i < int(_content.rows.size()); ++i) {
            if (RuleRow *r = row(i))
                r->setContent(_content.rows.at(i), _content.selecting);
        }
    }
}

// Keeps `_buttons` and `_shownActions` parallel, one button per action at the same index, which
// `headerButton` relies on. An unchanged list of actions keeps the present buttons.
void StandardContent::rebuildHeader()
{
    if (_content.actions == _shownActions)
        return;
    _shownActions = _content.actions;
    // A button may be the one whose press changed the selection: it goes
    // once its press has returned.
    for (Button *button : std::as_const(_buttons)) {
        // Hidden at once because deletion waits for the event loop; a hidden widget takes no room
        // in the layout, so old and new buttons do not stand side by side.
        button->hide();
        button->deleteLater();
    }
    _buttons.clear();
    const AppLocalizations &texts = currentAppLocalizations();
    for (const HeaderAction action : _shownActions) {
        Button *button = nullptr;
        switch (action) {
        case HeaderAction::quickActions:
            button = pagedetail::iconButton(pagedetail::boltGlyph(), texts.quickActions(), [this] { quickActions(); });
            break;
        case HeaderAction::add:
            button = pagedetail::iconButton(pagedetail::addGlyph(), texts.add(), [this] { add(); });
            break;
        case HeaderAction::remove:
            button = pagedetail::iconButton(pagedetail::deleteGlyph(), texts.delete_(), [this] { remove(); });
            break;
        case HeaderAction::selectAll:
            button = new Button(ButtonKind::filled);
            button->setLabel(texts.selectAll());
            button->setOnPressed([this] { selectAll(); });
            break;
        }
        _headerActions->layout()->addWidget(button);
        _buttons.append(button);
    }
}

// Makes the widget for one list position from `_content`; null for an index outside the rows.
QWidget *StandardContent::buildRow(int index)
{
    if (index < 0 || index >= _content.rows.size())
        return nullptr;
    // The callbacks keep the rule's id and not its index, so they still mean the same rule after a
    // reorder.
    const qint64 id = _content.rows.at(index).id;
    auto *host = new ui::View;
    new ItemPositionProvider(host, itemPositionOf(index, int(_content.rows.size())));
    RuleRow *r = ExtendRuleViews::instance().ruleRow(
        {.onTap = [this, id] { tap(id); }, .onCheck = [this, id] { toggle(id); }}, host);
    r->setObjectName(pagedetail::kRuleRowName);
    r->setContent(_content.rows.at(index), _content.selecting);
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(r);
    new DragStartListener(host, DragStartListener::Kind::delayed);
    return host;
}

QList<Button *> StandardContent::headerButtons() const
{
    return _buttons;
}

Button *StandardContent::headerButton(HeaderAction action) const
{
    const qsizetype at = _shownActions.indexOf(action);
    return at < 0 ? nullptr : _buttons.at(at);
}

// Null when the list has no widget for this index, so callers must check.
RuleRow *StandardContent::row(int index) const
{
    QWidget *host = _list->rowWidget(index);
    if (!host)
        return nullptr;
    // `buildRow` names the row and places it directly under its host, so the search stays at that
    // level. It looks for a plain QWidget by name and leaves the check of the type to the cast.
    return dynamic_cast<RuleRow *>(host->findChild<QWidget *>(pagedetail::kRuleRowName, Qt::FindDirectChildrenOnly));
}

// Replaces the whole selection in the cell; the rows and header follow through the watch part.
void StandardContent::setSelection(QSet<QString> selection)
{
    container().notifier(itemsProvider(_selectionKey)).setValue(std::move(selection));
}

void StandardContent::toggle(qint64 ruleId)
{
    setSelection(selectionToggled(container().read(itemsProvider(_selectionKey)), ruleId));
}

// The same tap means two things, decided by the content last shown: while some row is selected it
// toggles this one, otherwise it opens the editor.
void StandardContent::tap(qint64 ruleId)
{
    if (_content.selecting) {
        toggle(ruleId);
        return;
    }
    edit(ruleId);
}

void StandardContent::selectAll()
{
    setSelection(selectAllToggled(_rules, container().read(itemsProvider(_selectionKey))));
}

bool StandardContent::handleBack()
{
    if (!_content.selecting)
        return true;
    setSelection({});
    return false;
}

void StandardContent::add()
{
    editRule(std::nullopt);
}

// Takes the rule from the current list by id; if it is no longer there, nothing opens.
void StandardContent::edit(qint64 ruleId)
{
    for (const Rule &rule : _rules) {
        if (rule.id == ruleId) {
            editRule(rule);
            return;
        }
    }
}

// Serves both adding and editing: without a rule the dialog starts a new one. The dialog may
// outlive this content, so `self` is checked before anything is stored, and no answer stores
// nothing.
QCoro::Task<> StandardContent::editRule(std::optional<Rule> rule)
{
    QPointer<StandardContent> self(this);
    const std::optional<Rule> answered = co_await ExtendRuleViews::instance().editRule(this, std::move(rule));
    if (!self || !answered)
        co_return;
    self->container().notifier(profileRulesProvider(self->_profileId)).put(*answered);
}

void StandardContent::quickActions()
{
    addPresets();
}

QCoro::Task<> StandardContent::addPresets()
{
    QPointer<StandardContent> self(this);
    const QList<Rule> rules = co_await ExtendRuleViews::instance().presets(this);
    // An empty list, whether nothing was picked or nothing offered, leaves the rules alone.
    if (!self || rules.isEmpty())
        co_return;
    self->container().notifier(profileRulesProvider(self->_profileId)).putAll(rules);
}

void StandardContent::remove()
{
    confirmRemove();
}

QCoro::Task<> StandardContent::confirmRemove()
{
    const AppLocalizations &texts = currentAppLocalizations();
    QPointer<StandardContent> self(this);
    // Named, not a temporary of the awaited call: this compiler destroys
    // such temporaries of a coroutine twice.
    MessageDialog question{.text = texts.deleteMultipTip(texts.rule()), .title = texts.tip()};
    const std::optional<bool> confirmed = co_await dialogs().showMessage(std::move(question));
    // The answer can be none, false or true. Comparing the optional with true also stops on none,
    // so only an explicit yes deletes.
    if (!self || confirmed != true)
        co_return;
    // The ids are worked out after the answer, from the rules and selection as they are then, not
    // as they were when the question opened.
    const QList<qint64> ids = selectedIds(self->_rules, self->container().read(itemsProvider(self->_selectionKey)));
    self->container().notifier(profileRulesProvider(self->_profileId)).delAll(ids);
    // Without this the cell would keep the ids of the deleted rules.
    self->setSelection({});
}

void StandardContent::openGlobalRules()
{
    const qint64 id = _profileId;
    ui::navigatorOf(this).pushRoute(std::make_unique<CommonDesktopRoute>(new EditGlobalAddedRules(id)));
}

ScriptContent::ScriptContent(QWidget *parent)
    : Screen(parent)
    , _profileId(profileIdOf(parent))
{
    const AppLocalizations &texts = currentAppLocalizations();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 24, 0, 0);
    column->setSpacing(0);
    column->addWidget(pagedetail::contentHeader(texts.extendScript()));
    column->addSpacing(8);
    _sectionHost = new QVBoxLayout;
    _sectionHost->setContentsMargins(16, 0, 16, 0);
    column->addLayout(_sectionHost);
    // `_scripts`, and so `scriptsButton()`, stays null when no scripts page is available.
    if (ExtendRuleViews::instance().scriptsAvailable()) {
        column->addSpacing(16);
        _scripts = new MoreActionButton(texts.goToConfigureScript(),
                                        [this] { openPageInSheet(this, ExtendRuleViews::instance().scriptsPage()); });
        auto *row = new QHBoxLayout;
        row->setContentsMargins(16, 0, 16, 0);
        row->addWidget(_scripts);
        column->addLayout(row);
    }

    watch().part([this](cells::Ref &ref) {
        const cells::AsyncValue<QList<Script>> scripts = ref.watch(scriptsProvider);
        const std::optional<Profile> profile = ref.watch(profileProvider(_profileId));
        rebuild(scriptOptions(scripts.valueOrNull() ? *scripts.valueOrNull() : QList<Script>(),
                              profile ? profile->scriptId : std::nullopt));
    });
}

// Updates the radios in place when the rows are the same and otherwise builds a new section; with
// no options there is no section at all.
void ScriptContent::rebuild(const QList<ScriptOptionContent> &options)
{
    const auto sameRows = [&] {
        if (options.size() != _options.size() || !_section)
            return false;
        for (qsizetype i = 0; i < options.size(); ++i) {
            // `chosen` is left out of the comparison on purpose of the in-place path: if options 1
            // and 2 stay and the choice moves from 1 to 2, only the two radio values change and
            // the tapped row survives.
            if (options.at(i).id != _options.at(i).id || options.at(i).label != _options.at(i).label)
                return false;
        }
        return true;
    };
    if (sameRows()) {
        _options = options;
        const QList<CommonRadio *> shown = radios();
        for (qsizetype i = 0; i < options.size() && i < shown.size(); ++i)
            shown.at(i)->setValue(options.at(i).chosen);
        return;
    }
    _options = options;
    // The old rows may hold the press that changed the list.
    if (_section) {
        _section->hide();
        _section->deleteLater();
        // `deleteLater` leaves the section alive for now, so the pointer would not turn null by
        // itself yet. Cleared here, it cannot be taken for a current section by the next
        // `rebuild`.
        _section = nullptr;
    }
    if (options.isEmpty())
        return;
    QList<QWidget *> rows;
    _radios.clear();
    for (const ScriptOptionContent &option : options) {
        const qint64 id = option.id;
        auto *radio = new CommonRadio(option.chosen, [this, id](bool) { tap(id); });
        _radios.append(radio);
        // Keeps keyboard focus off the radio too, so key presses do not land on it instead of the
        // row.
        radio->setFocusPolicy(Qt::NoFocus);
        radio->setFixedSize(24, 24);
        // A radio reports only presses that turn it on; the row's tap also
        // clears the chosen script, so presses on the radio go to the row.
        radio->setAttribute(Qt::WA_TransparentForMouseEvents);
        rows.append(new ListItem(ListItemContent{.leading = radio,
                                                 .title = RowText::title(option.label),
                                                 .onTap = [this, id] { tap(id); }}));
    }
    _section = generateSectionV3(rows);
    _sectionHost->addWidget(_section);
}

// Skips radios that have been destroyed: when the options become empty, `rebuild` returns before
// clearing `_radios`, and the entries turn null once the old section is deleted.
QList<CommonRadio *> ScriptContent::radios() const
{
    QList<CommonRadio *> out;
    for (const QPointer<CommonRadio> &radio : _radios) {
        if (radio)
            out.append(radio);
    }
    return out;
}

void ScriptContent::tap(qint64 scriptId)
{
    const std::optional<Profile> profile = container().read(profileProvider(_profileId));
    // Works from the profile as stored at the time of the tap. With script 7 chosen, a tap on 9
    // stores 9, and a tap on 7 stores none.
    const std::optional<qint64> next = scriptIdAfterTap(profile ? profile->scriptId : std::nullopt, scriptId);
    pagedetail::rewriteProfile(this, _profileId, [next](const Profile &p) {
        return p.copyWith([&](Profile &q) { q.scriptId = next; });
    });
}

ExtendView::ExtendView(qint64 profileId, QWidget *parent)
    : Screen(parent)
    , _profileId(profileId)
{
    // Has to exist before the title and the content are made, since their constructors look the id
    // up once and would otherwise keep 0.
    new ProfileIdProvider(this, profileId);
    // The page's body shows its bar on every platform.
    new ScrollBehaviorScope(this, std::make_shared<ShowBarScrollBehavior>());
    // Made inside the view, so that the parts below find the container and
    // the profile id; the scroll view takes it afterwards.
    auto *body = new ui::View(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(0);
    _title = new ExtendTitle(body);
    column->addWidget(_title);
    _contentHost = new QVBoxLayout;
    _contentHost->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_contentHost);
    column->addStretch(1);

    _scroll = new ScrollView;
    _scroll->setWidget(body);
    _scaffold = new CommonScaffold(this, new AppBarClearance(nullptr, _scroll),
                                   {.title = currentAppLocalizations().extend()});
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(_scaffold);

    // Held as a member so that the destructor can still ask for the profile to be applied after
    // the subscriptions are closed.
    _setup = action(setupActionProvider);
    _configAlive = container().listen(clashConfigProvider(profileId), [](const cells::AsyncValue<ClashConfig> &) {});
    watch().part([this, body](cells::Ref &ref) {
        const ExtendType type = ref.watch(extendTypeProvider(_profileId));
        // An unchanged mode keeps the present content together with its selection. `_shown` starts
        // empty, so the first run builds one in either mode.
        if (_shown == type)
            return;
        _shown = type;
        // Deleted at once and not later: the mode cards belong to `_title`, so a press on one is
        // not running inside the widget destroyed here.
        delete _content;
        if (type == ExtendType::script)
            _content = new ScriptContent(body);
        else
            _content = new StandardContent(body);
        _contentHost->addWidget(_content);
    });
}

// The order matters. Closing the watch first keeps the part from building new content, then the
// content goes while this view's members still exist, instead of later with the other child
// widgets. The apply request comes last and is made whether or not something was changed.
ExtendView::~ExtendView()
{
    watch().close();
    delete _content;
    _configAlive.close();
    if (_setup)
        _setup->autoApplyProfile();
}

// The cast gives null both for the other mode and when there is no content.
StandardContent *ExtendView::standardContent() const
{
    return dynamic_cast<StandardContent *>(_content.data());
}

ScriptContent *ExtendView::scriptContent() const
{
    return dynamic_cast<ScriptContent *>(_content.data());
}

QCoro::Task<> showExtendView(QWidget *context, qint64 profileId)
{
    // Made under the context so that it finds the cells; the route takes it.
    auto *page = new ExtendView(profileId, context);
    // The answer is not used, because changes are stored as they are made; awaiting it just makes
    // this task end when the page closes.
    const std::optional<bool> ignored = co_await BaseNavigator::push<bool>(context, page);
    (void)ignored;
}

} // namespace extendview
