/*
 * Builds a page frame from a bar, keyword chips, a body and a floating button, for a normal page
 * or a bottom sheet. readPlacement() reads the surroundings (sheet, route, insets, window);
 * refreshShape() combines them with the content and the modes into one FrameShape and applies it,
 * ending in place(). Searching and sorting change their state first, then the back layer, then the
 * shape. The state lives in Private, to which the public methods forward.
 */
#include "app/widgets/scaffold/scaffold.h"
#include "app/icons/kit_glyphs.h"
#include "app/widgets/style/scaffold_style.h"

#include "app/icons/icon_theme.h"
#include "app/l10n/l10n.h"
#include "app/widgets/buttons/buttons.h"
#include "app/widgets/chips/chip.h"
#include "app/widgets/scaffold/inherited.h"
#include "app/widgets/style/kit_curves.h"
#include "app/widgets/feedback/loading.h"
#include "app/widgets/scaffold/actions.h"
#include "app/widgets/scaffold/actions_row.h"
#include "app/widgets/scaffold/app_bar_action_button.h"
#include "app/widgets/scaffold/frame_parts.h"
#include "app/widgets/scaffold/keyword_chips.h"
#include "app/widgets/scaffold/search_field.h"
#include "app/widgets/scaffold/search_mode.h"
#include "app/widgets/scaffold/window_controls.h"
#include "app/widgets/scroll/scroll.h"
#include "app/widgets/sheets/sheet_header.h"
#include "app/widgets/sheets/sheet_navigator.h"
#include "app/widgets/lists/sortable.h"
#include "platform/colour/color_scheme.h"
#include "platform/ui/motion/animation.h"
#include "platform/ui/motion/curves.h"
#include "platform/ui/focus/focus_highlight.h"
#include "platform/ui/motion/frame_ticker.h"
#include "platform/ui/motion/motion.h"
#include "platform/ui/route/ui_navigation.h"
#include "platform/ui/route/navigator.h"
#include "platform/ui/route/pop_scope.h"
#include "platform/ui/route/route.h"
#include "platform/ui/scroll/scroll_position.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

using namespace frameparts;

// The state and working steps of one frame. Parts held by plain pointer are made in the
// constructor and last until the destructor; what is held by QPointer can turn null while the
// frame lives.
struct CommonScaffold::Private
{
    CommonScaffold *q;
    CommonScaffoldContent content;
    QPointer<QWidget> body;

    // The running search state, kept apart from content.searchState, which is what the caller
    // gave. setContent() compares new content with the latter, so a search in progress survives an
    // update that leaves the search state alone.
    AppBarState appBar;
    bool loading = false;
    bool sorting = false;
    bool fabExtended = true;
    QStringList keywords;
    // The query is kept here because the title's line exists only during a search and the docked
    // field only for a bottom sheet; a new field starts from this text.
    QString searchText;

    FramePlacement placement;
    FrameShape shape;
    bool mobileView = false;
    int osMajorVersion = 0;
    double outerBottomInset = 0;
    QMarginsF safeArea;
    // True from the end of part creation until the destructor starts deleting the parts;
    // readPlacement() does nothing outside that span.
    bool built = false;

    ContentColumn *column = nullptr;
    BarSlot *barSlot = nullptr;
    // header and barArea serve the normal frame, sheetBody and docked the bottom sheet. assemble()
    // keeps one set at a time and moves barSlot and column between them.
    QPointer<FloatingHeader> header;
    QPointer<BarArea> barArea;
    // The solid share the present header was built with. A different share needs a new header; -1
    // matches no real share, as those lie between 0 and 1.
    double headerSolid = -1;
    QPointer<FloatingHeaderBody> sheetBody;
    QPointer<SearchField> docked;
    SheetOverhangLift *fabLift = nullptr;
    FabHost *fabHost = nullptr;
    QPointer<PrimaryActionFab> primaryFab;

    ui::DockedPageScope *dockedScope = nullptr;
    ui::BottomInsetScope *bottomScope = nullptr;
    ui::FloatingBarScope *barScope = nullptr;
    ui::FloatingBarScope *bodyBarScope = nullptr;
    ui::SafeAreaScope *bodySafeArea = nullptr;
    QPointer<ui::TopInsetScope> topInset;
    SortModeScope *sortScope = nullptr;
    QPointer<ui::BackLayerScope> backLayer;
    // Set while the back layer runs its own close callback, when deleting it directly would
    // destroy an object still in use.
    bool closingLayer = false;

    QPointer<ui::Route> watchedRoute;
    QPointer<ui::Navigator> watchedNavigator;
    QMetaObject::Connection routeLink;
    QMetaObject::Connection historyLink;
    QPointer<ui::Animation> watchedCover;
    QMetaObject::Connection coverLink;
    // Positions and controllers already connected, so that showing the frame again does not
    // connect them twice.
    QList<QPointer<QObject>> watchedScrolls;
    bool readPending = false;
    bool reportPending = false;
    // A report asked for while the frame was hidden; showEvent() takes it up.
    bool reportWanted = false;
    QStringList shownKeywords;
    // Forces the first build of the chips, since an empty list equals shownKeywords from the
    // start.
    bool chipsBuilt = false;
    // The leading kind and root flag the present button was made for. It is empty before the first
    // bar, and again when a language change wants the button rebuilt.
    std::optional<std::pair<FrameLeading, bool>> leadingKey;

    [[nodiscard]] FrameInputs inputs() const
    {
        return {.hasActions = content.sortable || content.primaryAction || !content.barActions.isEmpty()
                              || !content.menuItems.isEmpty() || !content.actions.isEmpty(),
                .hasSearch = appBar.searchState.has_value(),
                .hasFloatingButton = content.floatingActionButton != nullptr,
                .hasPrimary = content.primaryAction.has_value()};
    }

    // The height the bar covers at the top of the frame. Outside a sheet the top inset adds to it:
    // a slot of 64 under an inset of 24 gives 88.
    [[nodiscard]] double barHeight() const
    {
        return shape.form.isBottomSheet ? defaultScaffold.bottomSheetBar : shape.barSlotHeight + safeArea.top();
    }

    // Puts the read off to the event loop, so several scope or route changes in a row cost one
    // pass that sees them all. The frame is the context of the queued call, so Qt drops the call
    // if the frame dies first.
    void scheduleRead()
    {
        if (readPending) {
            return;
        }
        readPending = true;
        QMetaObject::invokeMethod(
            q,
            [this] {
                // Cleared before the read, so a change that the read itself sets off can schedule
                // another one.
                readPending = false;
                readPlacement();
            },
            Qt::QueuedConnection);
    }

    // Gathers what surrounds the frame and rebuilds the shape from it. The constructor and
    // showEvent() call it directly because they need the result at once; scope and route changes
    // come through scheduleRead().
    void readPlacement()
    {
        if (!built) {
            return;
        }
        FramePlacement next;
        if (const ui::SheetProvider *sheet = ui::SheetProvider::nearest(q)) {
            next.sheet = sheet->type();
            next.sheetPops = bool(sheet->value().popWithResult);
        }
        ui::Route *route = ui::Route::of(q);
        ui::Navigator *navigator = route ? route->navigator() : nullptr;
        next.hasRoute = route != nullptr;
        if (route) {
            const std::vector<ui::Route *> routes = navigator ? navigator->routes() : std::vector<ui::Route *>{};
            const auto at = std::find(routes.begin(), routes.end(), route);
            // In a stack of home and settings, settings has a route before it and home has none. A
            // route the navigator does not list counts as having none.
            next.routeHasPrevious = at != routes.end() && at != routes.begin();
            next.routeAsksBack = route->localBackEntriesImplyAppBarDismissal();
            // This holds for an opaque page pushed in the outermost navigator; refreshBar() uses
            // it to work out the room for the window's controls.
            next.fillsWindow =
                route->opaque() && next.routeHasPrevious && navigator && ui::Navigator::of(navigator) == nullptr;
        }
        next.docked = ui::DockedPageScope::of(q);
        watchRoute(route, navigator);
        watchCover();
        mobileView = mobileViewOf(q);
        osMajorVersion = WindowControlsScope::osMajorVersionOf(q);
        outerBottomInset = ui::BottomInsetScope::of(q);
        safeArea = ui::SafeAreaScope::of(q);
        placement = next;
        refreshShape();
    }

    // Moves the two connections when the frame comes under another route or navigator; otherwise
    // the old ones would go on triggering reads. A null route or navigator leaves no connection.
    void watchRoute(ui::Route *route, ui::Navigator *navigator)
    {
        if (route != watchedRoute) {
            QObject::disconnect(routeLink);
            watchedRoute = route;
            if (route) {
                routeLink = QObject::connect(route, &ui::Route::localBackEntriesChanged, q, [this] { scheduleRead(); });
            }
        }
        if (navigator != watchedNavigator) {
            QObject::disconnect(historyLink);
            watchedNavigator = navigator;
            if (navigator) {
                historyLink = QObject::connect(navigator, &ui::Navigator::historyChanged, q, [this] { scheduleRead(); });
            }
        }
    }

    // Follows the cover animation that applies to the frame now and feeds it to the bar.
    // valueChanged tells only of later changes, so the present value is handed over once by hand.
    void watchCover()
    {
        ui::Animation *cover = &sheetCoverOf(q);
        if (cover == watchedCover) {
            return;
        }
        QObject::disconnect(coverLink);
        watchedCover = cover;
        coverLink = QObject::connect(cover, &ui::Animation::valueChanged, q,
                                     [this](double value) { barSlot->bar->setCover(value); });
        barSlot->bar->setCover(cover->value());
    }

    // Computes the shape and applies it in a fixed order: assemble() puts the bar and the column
    // into the right container, the refresh steps fill them, and place() comes last because it
    // needs the container and the floating button chosen before.
    void refreshShape()
    {
        shape = frameShapeOf(placement, inputs(),
                             {.searching = appBar.isSearching(),
                              .sorting = sorting,
                              .mobileView = mobileView,
                              .bottomInset = outerBottomInset});
        assemble();
        refreshBar();
        refreshColumn();
        refreshFab();
        bottomScope->setValue(shape.bottomInset);
        q->updateGeometry();
        place();
    }

    [[nodiscard]] QColor headerColor() const
    {
        if (content.backgroundColor) {
            return *content.backgroundColor;
        }
        const ui::Look &l = q->look();
        return shape.form.isBottomSheet ? l.color(&colour::ColorScheme::surfaceContainerLow)
                                        : l.color(&colour::ColorScheme::surface);
    }

    // The normal frame floats the bar over the content; a bottom sheet
    // puts it in the sheet's header body with the docked search below.
    void assemble()
    {
        barSlot->slotHeight = int(shape.barSlotHeight);
        if (shape.form.isBottomSheet) {
            if (!sheetBody) {
                if (header) {
                    // The slot is reused in the sheet, so it leaves the header first: a Qt parent
                    // deletes its children with itself.
                    barSlot->setParent(q);
                    delete header.data();
                }
                column->setParent(q);
                docked = new SearchField(nullptr, [this](const QString &text) { searchEdited(text); });
                docked->setText(searchText);
                auto *dockedBox = new DockedSearchBox(docked);
                sheetBody = new FloatingHeaderBody(q, headerColor(), new SheetToolBar(nullptr, barSlot), column,
                                                   dockedBox);
                // Qt hides a widget when its parent changes, so the moved parts have to be shown
                // again.
                barSlot->show();
                column->show();
                sheetBody->show();
                fabLift->raise();
            }
            sheetBody->header()->setColor(headerColor());
            if (QWidget *box = docked ? docked->parentWidget() : nullptr) {
                // The docked field gives way while sorting, even if the shape asks for it.
                box->setVisible(shape.form.dockedSearch && !sorting);
                auto *dockedBox = static_cast<DockedSearchBox *>(box);
                dockedBox->bottom = int(safeArea.bottom());
            }
        } else if (!header) {
            // Back from a sheet, the slot and the column move out before the sheet's body is
            // deleted, and go on in the normal frame.
            if (sheetBody) {
                barSlot->setParent(q);
                column->setParent(q);
                delete sheetBody.data();
            }
            barArea = new BarArea(nullptr, barSlot);
            column->show();
        }
        // The scrim is solid over the window's top inset and fades from
        // there over the bar and 16 px below it.
        const double top = std::max(0.0, safeArea.top());
        // An inset of 24 over a slot of 64 gives 24 / 88, about 0.27, so the solid part ends where
        // the inset ends. Without an inset the share is 0.
        const double solid = top / (shape.barSlotHeight + top);
        if (!sheetBody && (!header || headerSolid != solid)) {
            if (header) {
                // barArea goes on into the new header, so it has to leave the old one before the
                // delete.
                barArea->setParent(q);
                delete header.data();
            }
            headerSolid = solid;
            header = new FloatingHeader(q, headerColor(), solid, defaultScaffold.scrimExtension, barArea);
            barArea->show();
            header->show();
            // The order of the raises puts the header over the scrolling content and the floating
            // button over both.
            header->raise();
            fabLift->raise();
        }
        if (header) {
            barArea->top = int(std::round(top));
            header->setColor(headerColor());
        }
    }

    // Brings the bar in line with the shape and the modes. place() runs last, when the leading
    // button, the title and the actions it arranges are in their new state.
    void refreshBar()
    {
        AppBar *bar = barSlot->bar;
        const bool searching = appBar.isSearching();
        const bool inBottomSheet = shape.form.isBottomSheet;
        bar->compact = shape.compact;
        bar->inBottomSheet = inBottomSheet;
        bar->setFill(searching && !inBottomSheet ? std::optional(searchingBackgroundOf(q->look())) : std::nullopt);
        bar->leftPadding = int(std::round(windowControlsPadding(std::max(0.0, safeArea.left()), placement.fillsWindow,
                                                                mobileView, osMajorVersion)));
        if (!inBottomSheet) {
            // The bar has to clear the left inset even where the window's controls ask for less: a
            // padding of 0 with an inset of 44 becomes 44.
            bar->leftPadding = std::max(bar->leftPadding, int(std::round(safeArea.left())));
        }

        refreshLeading(bar);
        refreshTitle(bar, searching);
        refreshActions(bar, searching);
        barSlot->loadingLine->setVisible(loading);
        bar->update();
        bar->place();
    }

    // Replaces the button only when its kind or the root flag changes, so an ordinary refresh does
    // not take away a button in the middle of a press. The hidden flag is not part of the key and
    // is applied each time.
    void refreshLeading(AppBar *bar)
    {
        const bool isRoot = shape.form.pop && shape.form.pop->isRoot;
        const std::pair<FrameLeading, bool> key{shape.leading, isRoot};
        bar->hasLeading = shape.leading != FrameLeading::none;
        if (leadingKey != key) {
            leadingKey = key;
            const AppLocalizations &texts = currentAppLocalizations();
            QWidget *button = nullptr;
            switch (shape.leading) {
            case FrameLeading::none:
                break;
            case FrameLeading::searchBack:
                button = barButtonOf(iconAction(kitglyphs::backArrow(), texts.back(), [this] { popAppBarLayer(); }));
                break;
            case FrameLeading::routeBack:
                button = barButtonOf(iconAction(kitglyphs::backArrow(), texts.back(), [this] {
                    // Looked up at the press, because the frame may have come under another route
                    // since the button was made.
                    if (ui::Route *route = ui::Route::of(q); route && route->navigator()) {
                        route->navigator()->maybePop();
                    }
                }));
                break;
            case FrameLeading::sheetPop:
                button = sheetPopButton(isRoot);
                break;
            }
            bar->leading->setButton(button);
        }
        bar->leading->setLeadingHidden(shape.leadingHidden);
    }

    // Makes a new button on each call, for the leading place or for the end of the action row. On
    // the root page it closes the sheet, through the sheet's own close if it has one; on a deeper
    // page it goes back one step.
    QWidget *sheetPopButton(bool isRoot)
    {
        const AppLocalizations &texts = currentAppLocalizations();
        if (isRoot) {
            return barButtonOf(iconAction(kitglyphs::close(), texts.close(), [this] {
                const ui::SheetProvider *sheet = ui::SheetProvider::nearest(q);
                if (sheet && sheet->value().close) {
                    sheet->value().close();
                } else {
                    ui::safeNestedPop(q);
                }
            }));
        }
#ifdef Q_OS_MACOS
        const Glyph &glyph = kitglyphs::backChevron();
#else
        const Glyph &glyph = kitglyphs::backArrow();
#endif
        return barButtonOf(iconAction(glyph, texts.back(), [this] {
            if (ui::Navigator *navigator = ui::Navigator::of(q)) {
                navigator->maybePop();
            }
        }));
    }

    // The title as the bar shows it now.
    [[nodiscard]] QString titleText() const
    {
        // A title function wins over a fixed title and is asked again at each refresh. With
        // neither, as a title widget allows, the text is empty.
        return content.titleOf ? content.titleOf() : content.title.value_or(QString());
    }

    // The search line is made on entering search and deleted on leaving it. A refresh during a
    // search finds the line in place and leaves its text, caret and focus alone.
    void refreshTitle(AppBar *bar, bool searching)
    {
        if (content.titleWidget && content.titleWidget->parentWidget() != bar) {
            content.titleWidget->setParent(bar);
            content.titleWidget->show();
        }
        bar->titleWidget = content.titleWidget;
        bar->title->set(titleText(), shape.form.isBottomSheet);
        if (searching && !bar->searchLine) {
            auto *line = new QLineEdit(bar);
            line->setFrame(false);
            line->setPlaceholderText(currentAppLocalizations().search());
            line->setText(searchText);
            searchfield::limitEdits(line, [this](const QString &text) { searchEdited(text); });
            // Stored before styleTitleLine(), which finds the line through the bar.
            bar->searchLine = line;
            styleTitleLine();
            line->show();
            line->setFocus(Qt::OtherFocusReason);
        } else if (!searching && bar->searchLine) {
            delete bar->searchLine.data();
        }
    }

    void styleTitleLine()
    {
        if (QLineEdit *line = barSlot->bar->searchLine) {
            const ui::Look &l = q->look();
            searchfield::styleLine(line, l.textTheme().titleLarge.font(l.textScale()),
                                   l.color(&colour::ColorScheme::onSurface),
                                   l.color(&colour::ColorScheme::onSurfaceVariant));
        }
    }

    // Gathers content and modes into one input, from which planActionRow() decides the row. The
    // callbacks lead to the public mode methods, and a change of mode comes back here through
    // refreshShape().
    void refreshActions(AppBar *bar, bool searching)
    {
        const bool trailingPop = !searching && shape.form.pop && shape.form.pop->trailing;
        ActionRowInput input{
            .barActions = content.barActions,
            .primary = shape.primaryInBar ? content.primaryAction : std::nullopt,
            .foldPrimary = content.foldPrimary,
            .menuItems = content.menuItems,
            .searchActions = content.searchActions,
            .selectionActions = content.selectionActions,
            .widgetCount = int(content.actions.size()),
            .sortable = content.sortable,
            .sorting = sorting,
            .searching = searching,
            .hasSearch = appBar.searchState.has_value(),
            .bottomSheet = shape.form.isBottomSheet,
            .trailingSheetPop = trailingPop,
            .onToggleSort = [this] { q->toggleSorting(); },
            .onSearch = [this] { q->handleToSearch(); },
            .onClear = [this] { q->handleClear(); },
        };
        const bool widgetsShown = !searching && !sorting;
        for (QWidget *widget : content.actions) {
            if (widget) {
                widget->setVisible(widgetsShown);
            }
        }
        bar->actions->setContent({.plan = planActionRow(input, currentAppLocalizations()),
                                  .widgets = content.actions,
                                  .sheetPop = trailingPop ? sheetPopButton(shape.form.pop->isRoot) : nullptr,
                                  .compact = shape.compact,
                                  .mobileView = mobileView});
        // The bar places the row at its new width at once.
        if (QLayout *layout = bar->actions->layout()) {
            layout->activate();
        }
        // Set again after the row has taken the widgets, so that the mode decides what shows,
        // whatever the row did to them.
        for (QWidget *widget : content.actions) {
            if (widget) {
                widget->setVisible(widgetsShown);
            }
        }
    }

    // Sets up the column and tells the body, through scopes, how much of its top is covered. A
    // change of keywords calls this without a full refreshShape(), so it ends with the column's
    // own place().
    void refreshColumn()
    {
        const bool hasKeywords = !keywords.isEmpty();
        // In a sheet the column already starts below the tool bar. Elsewhere it spans the whole
        // frame, behind the bar, and needs the bar's height as its top.
        column->top = shape.form.isBottomSheet ? 0 : int(std::round(shape.barSlotHeight + safeArea.top()));
        column->chipTop = shape.form.isBottomSheet ? defaultScaffold.bottomSheetChipTop : defaultScaffold.chipPadding;
        column->shrinkWrap = shape.form.isBottomSheet;
        column->background = content.backgroundColor;
        column->update();
        if (!chipsBuilt || shownKeywords != keywords) {
            chipsBuilt = true;
            shownKeywords = keywords;
            column->chips->setContent(
                {.keywords = keywords, .onDelete = [this](const QString &keyword) { deleteKeyword(keyword); }});
        }
        column->chips->setVisible(hasKeywords);
        const double bar = barHeight();
        barScope->setValue(bar);
        // With chips shown the body starts below them, so neither the bar nor the top inset covers
        // it and both read 0. Without chips the body reads the real height, as it scrolls under
        // the bar.
        bodyBarScope->setValue(hasKeywords ? 0 : bar);
        QMarginsF inner = ui::SafeAreaScope::of(column);
        if (hasKeywords) {
            inner.setTop(0);
        }
        bodySafeArea->setValue(inner);
        setTopInset(hasKeywords);
        column->place();
    }

    // Content under the chips reads a top inset of 0; without keywords the
    // scope goes, so the content reads what encloses the frame.
    void setTopInset(bool present)
    {
        if (present == bool(topInset)) {
            return;
        }
        if (present) {
            topInset = new ui::TopInsetScope(column, 0);
        } else {
            delete topInset.data();
        }
        // Readers of the old scope are told as a change of it would tell them.
        for (QWidget *widget : column->findChildren<QWidget *>()) {
            ui::ScopeChangeEvent change(typeid(ui::TopInsetScope));
            QCoreApplication::sendEvent(widget, &change);
        }
    }

    // Chooses the button the host shows: none while sorting, the caller's, or one made from the
    // primary action. A caller's button that is replaced is only hidden; the primary one is
    // deleted when the shape no longer asks for it, but lasts through a sort.
    void refreshFab()
    {
        QWidget *wanted = nullptr;
        if (!sorting) {
            switch (shape.floatingButton) {
            case FrameFloatingButton::none:
                break;
            case FrameFloatingButton::given:
                wanted = content.floatingActionButton;
                break;
            case FrameFloatingButton::primary:
                if (!primaryFab) {
                    primaryFab = new PrimaryActionFab(fabHost, *content.primaryAction);
                    primaryFab->onResize = [this] { place(); };
                } else {
                    primaryFab->setAction(*content.primaryAction);
                }
                wanted = primaryFab;
                break;
            }
        }
        QWidget *current = fabHost->child;
        // Hidden before the delete below, which may destroy this same widget.
        if (current && current != wanted) {
            current->hide();
        }
        if (primaryFab && shape.floatingButton != FrameFloatingButton::primary) {
            delete primaryFab.data();
        }
        fabHost->child = wanted;
        if (wanted) {
            if (wanted->parentWidget() != fabHost) {
                wanted->setParent(fabHost);
            }
            wanted->setGeometry(fabHost->rect());
            wanted->show();
        }
        fabLift->setVisible(wanted != nullptr);
    }

    // Sets the geometry of the present container and of the floating button. Besides
    // refreshShape(), a resize, a change of text direction and the onResize callbacks of the
    // button and its host lead here.
    void place()
    {
        const QRect all = q->rect();
        if (sheetBody) {
            sheetBody->setGeometry(all);
        } else {
            column->setGeometry(all);
            if (header) {
                header->setGeometry(0, 0, all.width(),
                                    header->heightForWidth(all.width()) + int(defaultScaffold.scrimExtension));
            }
        }
        if (QWidget *fab = fabHost->child) {
            const QSize size = fab->sizeHint();
            const int bottom = int(std::round(std::max(0.0, outerBottomInset)));
            // Worked out for left-to-right text: with a margin of 16, a 56 by 56 button in a frame
            // of 400 by 800 starts at 328, 728. visualRect() mirrors that to x = 16 in
            // right-to-left text. A bottom inset moves the button up by its height.
            const QRect logical(all.width() - defaultScaffold.fabMargin - size.width(),
                                all.height() - defaultScaffold.fabMargin - bottom - size.height(), size.width(),
                                size.height());
            fabLift->setBaseGeometry(QStyle::visualRect(q->layoutDirection(), all, logical));
            fabLift->raise();
        }
    }

    // Takes an edit from either field, brings the other in step and passes the query on. The
    // comparison leaves the field that was typed in alone, so its caret does not jump.
    void searchEdited(const QString &text)
    {
        searchText = text;
        if (SearchField *field = docked; field && field->text() != text) {
            field->setText(text);
        }
        if (QLineEdit *line = barSlot->bar->searchLine; line && line->text() != text) {
            line->setText(text);
        }
        if (appBar.searchState && appBar.searchState->onSearch) {
            appBar.searchState->onSearch(text);
        }
    }

    // Empties the query and both fields and reports the empty query to the search state. It does
    // not leave search mode; the callers decide that.
    void clearInput()
    {
        searchText.clear();
        if (docked) {
            docked->setText(QString());
        }
        if (QLineEdit *line = barSlot->bar->searchLine) {
            line->clear();
        }
        if (appBar.searchState && appBar.searchState->onSearch) {
            appBar.searchState->onSearch(QString());
        }
    }

    void popAppBarLayer()
    {
        if (!appBar.isSearching()) {
            return;
        }
        ui::Route *route = ui::Route::of(q);
        ui::Navigator *navigator = route ? route->navigator() : nullptr;
        // Popping is right only while the back layer has its entry on the current route; otherwise
        // the pop could close a page, so the modes are left directly.
        if (backLayer && backLayer->hasEntry() && navigator && navigator->currentRoute() == route) {
            // The pop closes the back layer, which leaves the modes.
            navigator->pop();
        } else {
            handleExitAppBarLayer();
        }
    }

    // Ends both modes. Sorting is tested first because toggleSorting() would otherwise turn it on;
    // handleExitSearching() makes its own test.
    void handleExitAppBarLayer()
    {
        q->handleExitSearching();
        if (sorting) {
            q->toggleSorting();
        }
    }

    // Keeps one back layer for as long as either mode is on. Callers change the mode before they
    // call, since the decision is read from it.
    void updateBackLayer()
    {
        const bool wanted = appBar.isSearching() || sorting;
        if (wanted && !backLayer) {
            backLayer = new ui::BackLayerScope(q, [this] {
                closingLayer = true;
                handleExitAppBarLayer();
                closingLayer = false;
            });
        } else if (!wanted && backLayer) {
            // Inside the layer's own close it goes later; otherwise at once,
            // taking its entry with it.
            if (closingLayer) {
                backLayer->deleteLater();
                // Cleared at once, so that a mode entered before the deferred delete runs gets a
                // new layer.
                backLayer = nullptr;
            } else {
                delete backLayer.data();
            }
        }
    }

    // Reached from a chip's delete. An empty result means the list stays as it is, and then there
    // is no rebuild and no report.
    void deleteKeyword(const QString &keyword)
    {
        if (std::optional<QStringList> next = withoutKeyword(keywords, keyword)) {
            keywords = *next;
            refreshColumn();
            scheduleReport();
        }
    }

    // Hands the keywords to the owner after a frame. Several changes before that make one call
    // with the list as it then stands: adding a and then b reports a, b once.
    void scheduleReport()
    {
        if (!content.onKeywordsUpdate || reportPending) {
            return;
        }
        if (!q->isVisible()) {
            // The frame ticker is known once the frame is in its window.
            reportWanted = true;
            return;
        }
        reportWanted = false;
        reportPending = true;
        ui::FrameTicker::of(q).addPostFrameCallback(
            [this] {
                reportPending = false;
                // Tested again because setContent() may have removed the callback since the report
                // was scheduled.
                if (content.onKeywordsUpdate) {
                    content.onKeywordsUpdate(keywords);
                }
            },
            q);
    }

    // Climbs from the frame's route to its navigator and on to the route around that, and each
    // route must be the current one of its navigator. A page on top of a nested navigator
    // therefore fails while a dialog's route covers the page holding that navigator. A frame
    // outside any route passes if it is visible and its page is active.
    [[nodiscard]] bool isFrontmost() const
    {
        if (!q->isVisible()) {
            return false;
        }
        if (const ui::PageActivityScope *activity = ui::PageActivityScope::nearest(q); activity && !activity->value()) {
            return false;
        }
        const QWidget *at = q;
        while (at) {
            ui::Route *route = ui::Route::of(at);
            if (!route) {
                return true;
            }
            ui::Navigator *navigator = route->navigator();
            if (!navigator || navigator->currentRoute() != route) {
                return false;
            }
            at = navigator;
        }
        return true;
    }

    bool handleShortcut(QKeyEvent *event)
    {
        // Every frame sees the application's key presses through eventFilter(), so this cheap test
        // comes before the climb in isFrontmost().
        if (!isSearchShortcut(event->keyCombination()) || event->isAutoRepeat()) {
            return false;
        }
        const SearchShortcutContext context{.hasSearch = appBar.searchState.has_value(),
                                            .searching = appBar.isSearching(),
                                            .sorting = sorting,
                                            .bottomSheet = shape.form.isBottomSheet,
                                            .frontmost = isFrontmost()};
        switch (searchShortcutResponse(event->keyCombination(), event->isAutoRepeat(), context)) {
        case SearchShortcutResponse::ignore:
            return false;
        case SearchShortcutResponse::enterSearch:
            q->handleToSearch();
            return true;
        case SearchShortcutResponse::focusField:
            if (QLineEdit *line = barSlot->bar->searchLine) {
                line->setFocus(Qt::ShortcutFocusReason);
                // With the old query selected, typing replaces it.
                line->selectAll();
            } else if (docked) {
                docked->focusAndSelectAll();
            }
            return true;
        }
        return false;
    }

    // The user scrolls of the scroll views whose nearest frame is this one
    // collapse and extend the floating button's label.
    void watchScrolls()
    {
        watchedScrolls.removeAll(nullptr);
        for (QAbstractScrollArea *area : column->findChildren<QAbstractScrollArea *>()) {
            auto *view = dynamic_cast<ScrollView *>(area);
            if (!view || CommonScaffold::of(view) != q) {
                continue;
            }
            // A view without a position is followed through its controller, which tells when one
            // is attached.
            if (ui::ScrubbableScrollPosition *position = view->position()) {
                watchPosition(position);
            } else if (ScrollController *controller = view->controller();
                       controller && !watchedScrolls.contains(controller)) {
                watchedScrolls.append(controller);
                QObject::connect(controller, &ScrollController::positionAttached, q,
                                 [this](ui::ScrubbableScrollPosition *position) { watchPosition(position); });
            }
        }
    }

    void watchPosition(ui::ScrubbableScrollPosition *position)
    {
        if (watchedScrolls.contains(position)) {
            return;
        }
        watchedScrolls.append(position);
        QObject::connect(position, &ui::ScrollPosition::userScrolled, q, [this](ui::ScrollDirection direction) {
            if (direction == ui::ScrollDirection::reverse) {
                setFabExtended(false);
            } else if (direction == ui::ScrollDirection::forward) {
                setFabExtended(true);
            }
        });
    }

    // The member answers isFabExtended() and the scope tells the button, so the two change
    // together.
    void setFabExtended(bool extended)
    {
        fabExtended = extended;
        fabHost->extended->setValue(extended);
    }

    // Keyboard focus on a widget hidden under the bar scrolls its list so
    // that the widget sits just below the bar.
    void focusChanged(QWidget *now)
    {
        if (!now || ui::FocusHighlight::instance().mode() != ui::FocusHighlightMode::traditional) {
            return;
        }
        // The application reports focus changes of all its widgets; those of a nested frame are
        // left to that frame.
        if (!column->isAncestorOf(now) || CommonScaffold::of(now) != q) {
            return;
        }
        const double bar = barHeight();
        if (bar <= 0) {
            return;
        }
        // The widget may be deleted before the callback runs after the frame, hence the QPointer.
        QPointer<QWidget> focused = now;
        ui::FrameTicker::of(q).addPostFrameCallback(
            [this, focused, bar] {
                if (focused) {
                    reveal(focused, bar);
                }
            },
            q);
    }

    // Scrolls the nearest scroll view around the widget by the overlap. With the bar ending at 88
    // and the widget at 60 the overlap is 28, so a view at 200 jumps to 172 and the widget moves
    // down to 88. The clamp stops at the ends of the list.
    void reveal(QWidget *focused, double bar)
    {
        ScrollView *view = nullptr;
        for (QWidget *at = focused->parentWidget(); at && at != column; at = at->parentWidget()) {
            if (auto *candidate = dynamic_cast<ScrollView *>(at); candidate && candidate->position()) {
                view = candidate;
                break;
            }
        }
        if (!view) {
            return;
        }
        QWidget *window = q->window();
        const double barBottom = column->mapTo(window, QPoint(0, 0)).y() + bar;
        const double overlap = barBottom - focused->mapTo(window, QPoint(0, 0)).y();
        // A view that starts at or below the bar's end cannot slide under the bar, so it is left
        // alone.
        if (overlap <= 0 || view->mapTo(window, QPoint(0, 0)).y() >= barBottom) {
            return;
        }
        ui::ScrubbableScrollPosition *position = view->position();
        const ui::ScrollMetrics metrics = position->metrics();
        position->jumpTo(std::clamp(metrics.pixels - overlap, metrics.minScrollExtent, metrics.maxScrollExtent));
    }
};

// Makes the scopes and parts, then reads the surroundings once, so the frame has a full shape
// before it is shown. The body becomes a child of the column's host and is deleted with it.
CommonScaffold::CommonScaffold(QWidget *parent, QWidget *body, CommonScaffoldContent content)
    : ui::View(parent)
    , _d(std::make_unique<Private>())
{
    Private &d = *_d;
    d.q = this;
    Q_ASSERT_X(content.title || content.titleOf || content.titleWidget, "CommonScaffold",
               "a frame needs a title or a title widget");
    d.content = std::move(content);
    // Readers name what the frame shows (its scroll view, its list) by its title.
    setAccessibleName(d.content.title.value_or(QString()));
    d.body = body;
    d.appBar.searchState = d.content.searchState;
    d.loading = d.content.isLoading;

    d.dockedScope = new ui::DockedPageScope(this, false);
    d.bottomScope = new ui::BottomInsetScope(this, 0);
    d.column = new ContentColumn(this);
    // The 64 lasts only until readPlacement() further down sets the real height.
    d.barScope = new ui::FloatingBarScope(d.column, 64);
    d.bodyBarScope = new ui::FloatingBarScope(d.column->bodyHost, 64);
    d.bodySafeArea = new ui::SafeAreaScope(d.column->bodyHost, QMarginsF());
    d.sortScope = new SortModeScope(d.column->bodyHost, false);
    if (body) {
        body->setParent(d.column->bodyHost);
        d.column->body = body;
    }
    d.barSlot = new BarSlot(this);
    d.fabHost = new FabHost(nullptr);
    d.fabLift = new SheetOverhangLift(this, d.fabHost);
    d.fabLift->hide();
    d.fabHost->onResize = [this] { _d->place(); };

    // Filtering at the application lets the search shortcut work whichever widget has the focus.
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { _d->focusChanged(now); });

    // Has to come before readPlacement(), which returns at once without it.
    d.built = true;
    const auto reread = [this](const auto &) { _d->scheduleRead(); };
    onScope<ui::SheetProvider>(reread);
    onScope<ui::DockedPageScope>(reread);
    onScope<ui::BottomInsetScope>(reread);
    onScope<ui::SafeAreaScope>(reread);
    onScope<ui::ViewSizeScope>(reread);
    onScope<WindowControlsScope>(reread);
    d.readPlacement();
    d.scheduleReport();
    // The bar's own texts (back, close, search, more) and the title are
    // read again in a new language; before the first bar there is none.
    onTexts([this] {
        Private &p = *_d;
        // The title and the actions' tooltips that are messages follow the
        // language (the menu shows its labels in the language of its
        // opening).
        if (p.content.title)
            p.content.title = relabel(*p.content.title);
        for (IconButtonData &action : p.content.barActions)
            action.tooltip = relabel(action.tooltip);
        for (IconButtonData &action : p.content.searchActions)
            action.tooltip = relabel(action.tooltip);
        for (IconButtonData &action : p.content.selectionActions)
            action.tooltip = relabel(action.tooltip);
        if (p.content.primaryAction)
            p.content.primaryAction->tooltip = relabel(p.content.primaryAction->tooltip);
        setAccessibleName(p.content.title.value_or(QString()));
        if (!p.leadingKey)
            return;
        // With the key emptied, refreshLeading() makes the button again in the new language,
        // although its kind is the same.
        p.leadingKey.reset();
        if (QLineEdit *line = p.barSlot->bar->searchLine)
            line->setPlaceholderText(currentAppLocalizations().search());
        p.refreshShape();
    });
}

// Takes the application-wide filter and connection away first, so that no event reaches a frame
// half taken down. The children are deleted here because QWidget's own destructor would do it only
// after _d is gone.
CommonScaffold::~CommonScaffold()
{
    qApp->removeEventFilter(this);
    disconnect(qApp, nullptr, this, nullptr);
    lifetime().destroy();
    delete _d->backLayer.data();
    // The parts call back into the frame's state while they go; they go
    // while it is still there.
    _d->fabHost->onResize = nullptr;
    if (_d->primaryFab) {
        _d->primaryFab->onResize = nullptr;
    }
    // A read set off by a child on its way out now returns at once and touches no deleted part.
    _d->built = false;
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        delete child;
    }
}

// Replaces what the frame shows; the typed query and the keywords carry on. The differences are
// worked out first, because the move below overwrites the old content.
void CommonScaffold::setContent(CommonScaffoldContent content)
{
    Private &d = *_d;
    Q_ASSERT_X(content.title || content.titleOf || content.titleWidget, "CommonScaffold",
               "a frame needs a title or a title widget");
    const bool searchChanged = !(content.searchState == d.content.searchState);
    const bool sortableLost = d.content.sortable && !content.sortable;
    // refreshTitle() only takes in the new widget, so the old one would stay visible in the bar.
    if (d.content.titleWidget && d.content.titleWidget != content.titleWidget) {
        d.content.titleWidget->hide();
    }
    d.content = std::move(content);
    setAccessibleName(d.content.title.value_or(QString()));
    if (searchChanged) {
        // A new search state ends search mode unless it holds a query; the
        // text stays as it is.
        d.appBar.searchState = d.content.searchState;
    }
    d.loading = d.content.isLoading;
    // Sorting cannot go on in content that is not sortable. It is switched off directly, since the
    // back layer and the shape are refreshed just below.
    if (sortableLost) {
        d.sorting = false;
        d.sortScope->setValue(false);
    }
    d.updateBackLayer();
    d.refreshShape();
    d.scheduleReport();
}

// Starts at the widget itself, so a frame gives itself back, and among nested frames the innermost
// one wins. Null or a widget outside a frame gives null.
CommonScaffold *CommonScaffold::of(QWidget *widget)
{
    for (QWidget *at = widget; at; at = at->parentWidget()) {
        if (auto *frame = dynamic_cast<CommonScaffold *>(at)) {
            return frame;
        }
    }
    return nullptr;
}

void CommonScaffold::addKeyword(const QString &text)
{
    // An empty result means there is nothing to add; the chips and the owner then hear nothing.
    if (std::optional<QStringList> next = withKeyword(_d->keywords, text)) {
        _d->keywords = *next;
        _d->refreshColumn();
        _d->scheduleReport();
    }
}

const QStringList &CommonScaffold::keywords() const
{
    return _d->keywords;
}

void CommonScaffold::handleExitSearching()
{
    Private &d = *_d;
    if (!d.appBar.isSearching()) {
        return;
    }
    // Cleared while the search state is still in place, so its onSearch hears the empty query
    // before the mode ends.
    d.clearInput();
    d.appBar = leavingSearch(d.appBar);
    d.updateBackLayer();
    d.refreshShape();
}

bool CommonScaffold::isSearching() const
{
    return _d->appBar.isSearching();
}

bool CommonScaffold::isSorting() const
{
    return _d->sorting;
}

void CommonScaffold::handleToSearch()
{
    Private &d = *_d;
    if (!d.appBar.searchState || d.appBar.isSearching()) {
        return;
    }
    d.appBar = enteringSearch(d.appBar);
    d.updateBackLayer();
    d.refreshShape();
}

// Works in two steps: the first press empties the text and stays in search, and a press on an
// empty field leaves search.
void CommonScaffold::handleClear()
{
    Private &d = *_d;
    if (!d.searchText.isEmpty()) {
        d.clearInput();
    } else {
        d.popAppBarLayer();
    }
}

// The body learns of the mode through the scope, the bar and the floating button through
// refreshShape().
void CommonScaffold::toggleSorting()
{
    Private &d = *_d;
    d.sorting = !d.sorting;
    d.sortScope->setValue(d.sorting);
    d.updateBackLayer();
    d.refreshShape();
}

// Refers to the frame's own copy, which the next read overwrites; keep a copy to compare before
// and after.
const FramePlacement &CommonScaffold::placement() const
{
    return _d->placement;
}

const FrameShape &CommonScaffold::shape() const
{
    return _d->shape;
}

QWidget *CommonScaffold::appBar() const
{
    return _d->barSlot->bar;
}

AppBarActionsRow *CommonScaffold::actionsRow() const
{
    return _d->barSlot->bar->actions;
}

// Gives the button even while it is hidden; isLeadingShown() tells the two cases apart.
QWidget *CommonScaffold::leadingButton() const
{
    AppBar *bar = _d->barSlot->bar;
    return bar->hasLeading ? bar->leading->button() : nullptr;
}

bool CommonScaffold::isLeadingShown() const
{
    AppBar *bar = _d->barSlot->bar;
    return bar->hasLeading && !bar->leading->isLeadingHidden();
}

int CommonScaffold::barLeftPadding() const
{
    return _d->barSlot->bar->leftPadding;
}

QWidget *CommonScaffold::floatingButton() const
{
    return _d->fabHost->child;
}

bool CommonScaffold::isFabExtended() const
{
    return _d->fabExtended;
}

// The line exists at all times and is only hidden, so null means the frame is not loading.
LinearProgressBar *CommonScaffold::loadingLine() const
{
    return _d->loading ? _d->barSlot->loadingLine : nullptr;
}

QLineEdit *CommonScaffold::titleSearchField() const
{
    return _d->barSlot->bar->searchLine;
}

SearchField *CommonScaffold::dockedSearch() const
{
    return _d->docked;
}

QString CommonScaffold::searchText() const
{
    return _d->searchText;
}

// Without a body, 360 by 240 is assumed, of which only the width counts: the height is the frame's
// own at that width.
QSize CommonScaffold::sizeHint() const
{
    const QSize body = _d->body ? _d->body->sizeHint() : QSize(360, 240);
    return {body.width(), heightForWidth(std::max(body.width(), 1))};
}

int CommonScaffold::heightForWidth(int width) const
{
    const Private &d = *_d;
    if (!d.shape.form.isBottomSheet) {
        return std::max(d.column->heightForWidth(width), int(d.barHeight()));
    }
    // A bottom-sheet page is as tall as its content below the tool bar,
    // with the docked search under it.
    const int toolBar = defaultSheet.handleHeight + d.barSlot->slotHeight + defaultSheet.toolBarGap;
    int docked = 0;
    // isVisibleTo() also answers for a sheet not yet on screen, where isVisible() would be false
    // and the field's height would be left out.
    if (d.docked && d.docked->parentWidget() && d.docked->parentWidget()->isVisibleTo(d.sheetBody)) {
        docked = d.docked->parentWidget()->sizeHint().height();
    }
    // With a tool bar part of 80 and a docked field of 72, a column of 300 gives 372 and a column
    // of 20 gives 152.
    return std::max(toolBar, d.column->heightForWidth(width)) + docked;
}

// A new text direction moves the floating button to the other side without a resize that would
// place it.
bool CommonScaffold::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutDirectionChange) {
        _d->place();
    }
    return View::event(event);
}

bool CommonScaffold::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        if (_d->handleShortcut(static_cast<QKeyEvent *>(event))) {
            event->accept();
            // Returning true ends the delivery, so the focused widget does not receive the key and
            // no other frame acts on it.
            return true;
        }
    }
    return View::eventFilter(watched, event);
}

void CommonScaffold::resizeEvent(QResizeEvent *)
{
    _d->place();
}

// The frame may have gained another parent since it was built, so the surroundings are read at
// once. The scroll views present by now are connected, and a report held back while hidden is
// scheduled.
void CommonScaffold::showEvent(QShowEvent *event)
{
    View::showEvent(event);
    _d->readPlacement();
    _d->watchScrolls();
    if (_d->reportWanted) {
        _d->scheduleReport();
    }
}

void CommonScaffold::lookChanged()
{
    _d->refreshShape();
    // An open search line is styled when it is made and not by refreshShape(), so it needs this
    // call of its own.
    _d->styleTitleLine();
}

// A page with only a title and a body: a CommonScaffold that fills this view through a layout
// without margins and takes the body as its own.
BaseScaffold::BaseScaffold(QWidget *parent, const QString &title, QWidget *body)
    : ui::View(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CommonScaffold(this, body, {.title = title}));
}
