/*
 * Shows a store's override pair as rows and turns what the user does into functions from pair to
 * pair. The watch computes the content, `setContent` compares it with the last one and passes it
 * on to the switcher, bar, banner, sections and fields. A typed value, a pick, a removal or an
 * edited text goes the other way, through `update` to the store, and the widgets change once new
 * content comes back. Rows are kept by key and sections by title, so an unrelated change leaves
 * existing widgets in place. The coroutines hold the page by `QPointer`, since it may close while
 * a sheet or a question is open.
 */
#pragma once

// The page of a section's override entries: the empty state or the entries
// grouped by section, the add sheet, the remove control of each entry and,
// for sections edited as YAML too, the quick edit. It builds its tree once;
// its watch hands the content to the widgets, and every change is one step
// through `OverridesAction::update`.

#include "app/views/config/override_content.h"

#include "app/views/shared/form/custom_issue_views.h"
#include "app/views/shared/form/selection_sheet.h"
#include "app/foundation/text/common_print.h"
#include "app/icons/form_glyphs.h"
#include "app/editor/editor_page.h"
#include "app/shell/screen.h"
#include "app/widgets/dialogs/message_dialog.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/buttons/entry_button.h"
#include "app/widgets/feedback/null_status.h"
#include "app/widgets/lists/animated_entries.h"
#include "app/widgets/lists/settings_rows.h"
#include "app/widgets/navigation/widgets_navigation.h"
#include "app/widgets/scaffold/scaffold.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/sheet.h"
#include "app/widgets/sheets/sheet_navigator.h"

#include "platform/cells/task.h"
#include "platform/ui/route/navigator.h"

#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>
#include <map>
#include <memory>

// `Key` has to work in three places: hashed in the `QSet` of listed keys, ordered in the
// `std::map` of rows, and turned into a string by `enumJson`.
template <class Key, class Section>
class OverrideView : public Screen
{
public:
    using EntrySet = OverrideSpec<Key, Section>;
    using Pair = OverridePair<Key, Section>;
    using Content = OverrideContent<Key, Section>;

    explicit OverrideView(EntrySet entrySet, QWidget *parent = nullptr)
        : Screen(parent)
        , _entrySet(std::move(entrySet))
    {
        const AppLocalizations &texts = currentAppLocalizations();
        auto *list = new ui::View;
        auto *column = new QVBoxLayout(list);
        column->setContentsMargins(16, 0, 16, 16);
        column->setSpacing(0);
        // The banner exists only for a target with an issues function, so later code tests the
        // pointer before using it.
        if (_entrySet.target.issues) {
            _banner = new CustomIssuesBanner;
            column->addWidget(_banner);
        }
        _sections = new AnimatedEntries({}, false);
        column->addWidget(_sections);
        auto *footer = new ListFooter(_entrySet.target.description(texts));
        column->addWidget(footer);
        column->addStretch(1);
        _scroll = new ScrollView;
        _scroll->setWidget(list);

        auto *add = new Button(ButtonKind::tonal);
        add->setIcon(formglyphs::plusCircle());
        add->setLabel(_entrySet.target.addEntry(texts));
        add->setOnPressed([this] { handleAdd(); });
        auto *empty = new NullStatus({.title = texts.nullTip(_entrySet.target.entries(texts)),
                                      .message = _entrySet.target.description(texts),
                                      .illustration = _entrySet.illustration},
                                     add);
        // Starts in the empty state, which agrees with the initial `_shownAdd` of {false, false}:
        // until content arrives the bar has no add action, and the empty state carries the add
        // button.
        _switcher = new NullStatusSwitcher(empty, _scroll, {.loading = false, .isEmpty = true});
        // The empty state's title is composed of messages: it and the texts
        // beside it are read again in a new language.
        onTexts([this, footer, add, empty] {
            const AppLocalizations &now = currentAppLocalizations();
            footer->footerText()->setText(_entrySet.target.description(now));
            add->setLabel(_entrySet.target.addEntry(now));
            empty->setContent({.title = now.nullTip(_entrySet.target.entries(now)),
                               .message = _entrySet.target.description(now),
                               .illustration = _entrySet.illustration});
        });

        _scaffold = new CommonScaffold(this, new AppBarClearance(nullptr, _switcher), scaffoldContent());
        auto *page = new QVBoxLayout(this);
        page->setContentsMargins(0, 0, 0, 0);
        page->addWidget(_scaffold);

        // Registered after the tree is built, because `setContent` uses the switcher, the scaffold
        // and the section list without testing for null.
        watch().part([this](cells::Ref &ref) { setContent(overrideContent(ref, _entrySet)); });
    }

    [[nodiscard]] const EntrySet &entrySet() const { return _entrySet; }
    [[nodiscard]] const Content &content() const { return _content; }
    [[nodiscard]] NullStatusSwitcher *switcher() const { return _switcher; }
    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }
    // The frame's actions as shown: the add action (while not empty; it
    // presses only while a key can be added), then the quick edit.
    [[nodiscard]] const QList<IconButtonData> &barActions() const { return _barActions; }
    [[nodiscard]] CustomIssuesBanner *banner() const { return _banner; }
    [[nodiscard]] AnimatedEntries *sections() const { return _sections; }
    // The row of a listed key, or null.
    [[nodiscard]] QWidget *rowOf(Key key) const
    {
        // The stored pointer clears itself when the widget is destroyed, so a key that still has
        // an entry can also give null here; `placeSections` then makes the row again.
        const auto it = _rows.find(key);
        return it == _rows.end() ? nullptr : it->second.row.data();
    }

    // The add flow: the keys not yet added in a selection sheet, each pick
    // appended at its default while the page is shown.
    void handleAdd() { cells::spawn(runAdd(QPointer<OverrideView>(this)), QStringLiteral("adding an override")); }
    // The quick edit of the added keys as YAML.
    void handleQuickEdit()
    {
        // The schema is read from the optional further down, so a page without a quick edit has to
        // leave here.
        if (!_entrySet.quickEdit)
            return;
        const AppLocalizations &texts = currentAppLocalizations();
        // The pair is turned into text once, at opening. That text travels with the editor, so
        // closing compares the edit with what the user first saw and not with the pair of that
        // moment.
        const Pair start = _content.pair;
        const QString startText = quickEditText(_entrySet, start);
        QPointer<OverrideView> self(this);
        auto *editor = makeScreen<EditorPage>(EditorPageParams{
            .title = _entrySet.title(texts),
            .content = startText,
            .loader = {},
            .language = Language::yaml,
            .titleEditable = false,
            .onSave = {},
            .onPop = [self, startText](QWidget *page, const QString &, const QString &text) -> QCoro::Task<bool> {
                return quickEditPop(self, QPointer<QWidget>(page), startText, text);
            },
            .readOnly = false,
            .schema = _entrySet.quickEdit->schema},
            this);
        sheetNavigatorOf(this).pushRoute(BaseNavigator::routeOf(this, editor));
    }

    // What the quick editor asks before it closes with `text`: true closes
    // it (the text written, or the change dropped after the question).
    [[nodiscard]] QCoro::Task<bool> handleQuickEditPop(const QString &startText, const QString &text)
    {
        return quickEditPop(QPointer<OverrideView>(this), QPointer<QWidget>(), startText, text);
    }

    // One step through the action: the page's writes all come here.
    void update(const std::function<Pair(const Pair &)> &step)
    {
        // The step builds its result from the pair it is handed. Callers should not use
        // `_content.pair` inside a step, as that is the last pair shown.
        action(overridesActionProvider)->update(_entrySet.target.store, step);
    }
    void remove(Key key)
    {
        update([this, key](const Pair &pair) { return _entrySet.withoutKeys(pair, OrderedSet<Key>{key}); });
    }
    void add(Key key)
    {
        // The resetter travels with the key so that the entry starts from the spec's default and
        // not from whatever value the model holds.
        update([this, key](const Pair &pair) { return withKey<Key, Section>(pair, key, _entrySet.resetter()); });
    }
    // The edited text's step; raises the reader's error with nothing
    // written.
    void applyQuickEdit(const QString &startText, const QString &editedText)
    {
        // Both texts are captured by value. An exception from `quickEditStep` has to leave through
        // `update` to this caller, as `quickEditPop` depends on catching it there.
        update([this, startText, editedText](const Pair &pair) {
            return quickEditStep(_entrySet, pair, startText, editedText);
        });
    }

private:
    // A section whose rows come and go grows or shrinks inside its own
    // transition, which places it by hand: the transition is asked for its
    // size again whenever the section's layout changes.
    class SectionSizes final : public QObject
    {
    public:
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            // Qt sends a layout request to a widget whose layout has become invalid. The parent is
            // told that its size hint may have changed; a section that has no parent yet is
            // skipped.
            if (event->type() == QEvent::LayoutRequest) {
                if (auto *section = qobject_cast<QWidget *>(watched); section && section->parentWidget())
                    section->parentWidget()->updateGeometry();
            }
            // Returning false lets the section handle the request itself as well.
            return false;
        }
    };

    // The entry owns the field but only observes the row widget. Erasing an entry therefore
    // destroys the field at once and does not delete the widget.
    struct RowEntry
    {
        std::unique_ptr<OverrideField<Section>> field;
        QPointer<QWidget> row;
    };
    // `keys` is the list last handed to the section; comparing it with the new list tells whether
    // the rows must be handed over again.
    struct SectionEntry
    {
        QPointer<AnimatedSection> section;
        QList<Key> keys;
    };

    // The string that identifies a row among its section's animated entries, so it has to differ
    // between keys.
    static QString keyName(Key key) { return enumJson(key); }

    // Also refills `_barActions`, so `barActions()` reports what was last handed to the scaffold.
    // With `_shownAdd` at {true, false} the add action is present with its tooltip but gets no
    // callback.
    CommonScaffoldContent scaffoldContent()
    {
        const AppLocalizations &texts = currentAppLocalizations();
        _barActions.clear();
        if (_shownAdd.first) {
            IconButtonData add;
            add.glyph = formglyphs::plusCircle();
            add.tooltip = _entrySet.target.addEntry(texts);
            if (_shownAdd.second)
                add.onPressed = Callback<void()>([this] { handleAdd(); });
            _barActions.append(add);
        }
        if (_entrySet.quickEdit) {
            IconButtonData edit;
            edit.glyph = formglyphs::edit();
            edit.tooltip = texts.quickEdit();
            edit.onPressed = Callback<void()>([this] { handleQuickEdit(); });
            _barActions.append(edit);
        }
        CommonScaffoldContent content;
        content.title = _entrySet.title(texts);
        content.barActions = _barActions;
        return content;
    }

    void setContent(const Content &content)
    {
        // Equal content is dropped early, which spares the widgets needless work. `_built` lets
        // the first content through even if it equals the default-constructed `_content`.
        if (_built && content == _content)
            return;
        _built = true;
        _content = content;
        _switcher->setState({.loading = false, .isEmpty = _content.isEmpty});
        // The bar is rebuilt only when one of the two flags changes. For example, adding the last
        // free key turns {true, true} into {true, false}: the action stays in the bar and loses
        // its callback.
        if (_shownAdd != std::pair{!_content.isEmpty, _content.canAdd}) {
            _shownAdd = {!_content.isEmpty, _content.canAdd};
            _scaffold->setContent(scaffoldContent());
        }
        if (_banner)
            _banner->setIssues(_content.issues, false);
        // Has to run before the loop below: it drops the entries of keys no longer listed and
        // makes the missing ones, so the model reaches exactly the fields that belong to the new
        // content.
        placeSections();
        for (auto &[key, entry] : _rows)
            entry.field->show(_content.pair.model);
    }

    QWidget *makeRow(Key key)
    {
        RowEntry entry;
        entry.field = _entrySet.fieldOf(key);
        OverrideModel<Section> model;
        QPointer<OverrideView> self(this);
        // In a profile, an emptied value field means that the entry is no longer wanted. Clearing
        // a number there calls `write` with `empty` true, which removes the key and never runs
        // `change`. For the general settings the same call applies `change` to the model.
        const bool listed = _entrySet.target.isProfile() && entry.field->isValueField();
        model.acceptsEmptyNumber = listed;
        // The captures are copies and a guarded pointer because the function is passed on with the
        // model and may be called after `makeRow` has returned or the page has gone.
        model.write = [self, key, listed](const std::function<Section(const Section &)> &change, bool empty) {
            if (!self)
                return;
            if (listed && empty) {
                self->remove(key);
                return;
            }
            // The change is applied to the model handed in and the keys are carried over, so an
            // edit of one field does not put back older values of the others.
            self->update([change](const Pair &pair) { return Pair{.keys = pair.keys, .model = change(pair.model)}; });
        };
        auto *removeControl = new EntryButton(false, [self, key] {
            if (self)
                self->remove(key);
        });
        // The label function is copied so that the row can ask for its text in another language
        // without reaching through the page.
        const auto label = _entrySet.label;
        QWidget *row = entry.field->build(model, removeControl,
                                          [label, key](const AppLocalizations &texts) { return label(key, texts); });
        entry.row = row;
        entry.field->show(_content.pair.model);
        // Replaces an entry whose row widget has been destroyed, if there was one, and its old
        // field goes with it.
        _rows[key] = std::move(entry);
        return row;
    }

    // Reconciles the widgets with the content in three steps: forget the rows of unlisted keys,
    // reuse or make each listed section and row, then hand over the outer list if the titles
    // differ.
    void placeSections()
    {
        QSet<Key> listed;
        for (const OverrideSectionContent<Key> &section : _content.sections)
            for (const Key &key : section.keys)
                listed.insert(key);
        // `erase` returns the next position, so the map can be walked while it shrinks. A key that
        // is removed and later added again finds no entry and gets a new field and row.
        for (auto it = _rows.begin(); it != _rows.end();) {
            if (!listed.contains(it->first))
                it = _rows.erase(it);
            else
                ++it;
        }
        QList<AnimatedEntry> outer;
        // Filled afresh, so sections that are no longer listed fall out of the lookup when it
        // replaces the old one.
        QHash<QString, SectionEntry> next;
        for (const OverrideSectionContent<Key> &section : _content.sections) {
            // An unknown title yields an entry with a null section, which is the same state as a
            // section whose widget has been destroyed; both are generated below. A title that
            // changes with the language counts as unknown too.
            SectionEntry entry = _sectionsByTitle.value(section.title);
            QList<AnimatedEntry> rows;
            for (const Key &key : section.keys) {
                QWidget *row = rowOf(key);
                rows.append({keyName(key), row ? row : makeRow(key)});
            }
            if (!entry.section) {
                entry.section = generateAnimatedSection(rows, section.title, QString());
                // Installed only where a section is made, so a reused one keeps the filter it has.
                entry.section->installEventFilter(&_sectionSizes);
            } else if (entry.keys != section.keys) {
                // Rows kept by key are handed over again in place.
                entry.section->setChildren(rows);
            }
            entry.keys = section.keys;
            // A section without a footer text gets an empty string and a hidden footer, so the
            // text of earlier content cannot remain visible.
            if (ListFooter *footer = entry.section->footer()) {
                footer->footerText()->setText(section.footer.value_or(QString()));
                footer->setVisible(section.footer.has_value());
            }
            next.insert(section.title, entry);
            outer.append({section.title, entry.section});
        }
        _sectionsByTitle = next;
        QStringList titles;
        for (const AnimatedEntry &entry : outer)
            titles.append(entry.key);
        // Sections come and go as a whole; the rows of a kept one move
        // inside it.
        if (titles != _sectionTitles) {
            // The comparison includes the order. Going from titles A, B to B, or to B, A, hands
            // the list over; a new key inside B does not, as that section has already received its
            // rows.
            _sectionTitles = titles;
            _sections->setChildren(outer);
        }
    }

    // Static, with the page as a guarded pointer, because the coroutine can still be suspended
    // when the page is destroyed.
    static QCoro::Task<> runAdd(QPointer<OverrideView> self)
    {
        if (!self)
            co_return;
        const AppLocalizations &texts = currentAppLocalizations();
        // The candidates are worked out once, at opening; the sheet's `sections` function returns
        // this same list whenever it is asked. With nothing left to add no sheet opens.
        const QList<OverrideGroup<Key>> groups = addCandidates(self->_entrySet, self->_content.pair, texts);
        if (groups.isEmpty())
            co_return;
        QList<form::SelectionSection<Key>> sections;
        const auto label = self->_entrySet.label;
        const auto description = self->_entrySet.description;
        for (const OverrideGroup<Key> &group : groups) {
            sections.append({.title = group.title,
                             .items = group.keys,
                             .subtitleOf = [description](const Key &key) -> std::optional<QString> {
                                 // The spec may leave `description` unset, and calling an empty
                                 // `std::function` would throw.
                                 return description ? description(key, currentAppLocalizations()) : std::nullopt;
                             }});
        }
        cells::ProviderContainer *container = &self->container();
        const QString title = self->_entrySet.target.addEntry(texts);
        SheetBuilder builder = [self, sections, label, title, container](QWidget *parent) -> QWidget * {
            using Sheet = form::SelectionSheet<Key>;
            return makeScreen<Sheet>(
                typename Sheet::Params{
                    .title = title,
                    .sections = [sections](cells::Ref &) { return sections; },
                    .labelOf = [label](const Key &key) { return label(key, currentAppLocalizations()); },
                    .labelBuilder = {},
                    .selectedOf = {},
                    .onSelected =
                        [self](const Key &key) {
                            // A pick after the page closed, or while it is
                            // not shown, changes nothing.
                            if (self && self->isVisible())
                                self->add(key);
                        },
                    .emptyText = std::nullopt,
                    .status = {},
                    .removeSelected = true,
                    .container = container},
                parent);
        };
        // The coroutine has not suspended since `self` was tested, so the page still exists at
        // this point.
        QWidget *context = self.data();
        // A local: the defaulted props, with the array behind their
        // detents' initialiser list, as a temporary of the awaiting
        // statement do not compile with GCC 12.
        SheetProps props;
        (void)co_await showSheet<bool>(context, std::move(builder), std::move(props));
    }

    // Takes its arguments by value: they live in the coroutine's frame and stay valid while the
    // question is open, whatever becomes of the caller's strings.
    static QCoro::Task<bool> quickEditPop(QPointer<OverrideView> self, QPointer<QWidget> page, QString startText,
                                          QString text)
    {
        // An unchanged text closes the editor without a write.
        if (text == startText)
            co_return true;
        if (!self)
            co_return true;
        // Declared outside the `try` because C++ does not allow `co_await` inside a handler; the
        // message is carried out and the question asked afterwards.
        QString failure;
        try {
            self->applyQuickEdit(startText, text);
            co_return true;
        } catch (const std::exception &error) {
            failure = compactError(error);
        }
        const AppLocalizations &texts = currentAppLocalizations();
        MessageDialog dialog{.text = failure + QStringLiteral("\n\n") + texts.discardChanges(),
                             .title = texts.tip(),
                             .confirmText = std::nullopt,
                             .cancelText = std::nullopt,
                             .cancelable = true,
                             .dismissible = true,
                             .spans = std::nullopt};
        const std::optional<bool> answer = co_await showMessageDialog(dialog);
        // A dialog dismissed without an answer counts as no, so the editor stays open with its
        // text.
        co_return answer.value_or(false);
    }

    // The function from `resetter()` captures the address of the spec it was called on, so steps
    // use this member, which lives as long as the page.
    EntrySet _entrySet;
    Content _content;
    bool _built = false;
    CommonScaffold *_scaffold = nullptr;
    NullStatusSwitcher *_switcher = nullptr;
    ScrollView *_scroll = nullptr;
    CustomIssuesBanner *_banner = nullptr;
    AnimatedEntries *_sections = nullptr;
    QList<IconButtonData> _barActions;
    // Whether the add action is present, and whether it presses.
    std::pair<bool, bool> _shownAdd{false, false};
    // A `std::map` because `RowEntry` holds a `unique_ptr` and cannot be copied, which Qt's
    // implicitly shared containers require of their values.
    std::map<Key, RowEntry> _rows;
    QHash<QString, SectionEntry> _sectionsByTitle;
    // One stateless filter serves all the sections of the page.
    SectionSizes _sectionSizes;
    QStringList _sectionTitles;
};
