#pragma once

// The icon picker of a proxy group: the current icon with its Remove
// button, then the tabs (Suggested for the group's name, one per icon set)
// with the shown tab's grid, or the search results across the tabs, or an
// empty state. The page closes with the picked or typed URL, or "" from
// Remove; closed otherwise it answers nothing. Opened through the route
// table (`routes::iconPicker`).

#include "app/views/profiles/custom/icon_picker/icon_picker_content.h"

#include "app/shell/screen.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>

#include <memory>

class CommonCard;
class CommonScaffold;
class CommonTargetIcon;
class EntryButton;
class IconGrid;
class NullStatus;
class QVBoxLayout;
class ScrollView;
class SettingTextCard;
class SideScrollRow;
class TooltipText;

class IconPickerView : public Screen
{
public:
    // `job` scores names off the event loop (tests give a failing one).
    IconPickerView(QString current, QString name, QWidget *parent = nullptr, IconMatchCache::Job job = {});
    ~IconPickerView() override;

    [[nodiscard]] const IconPickerContent &content() const { return _content; }
    [[nodiscard]] CommonScaffold *scaffold() const { return _scaffold; }
    [[nodiscard]] ScrollView *body() const { return _body; }
    [[nodiscard]] CommonCard *currentCard() const { return _currentCard; }
    [[nodiscard]] EntryButton *removeButton() const { return _remove; }
    [[nodiscard]] SideScrollRow *tabBar() const { return _tabBar; }
    [[nodiscard]] const QList<SettingTextCard *> &tabCards() const { return _tabCards; }
    // The shown tab's grid.
    [[nodiscard]] IconGrid *grid() const { return _grid; }
    // One grid per section of the search results, in order.
    [[nodiscard]] const QList<IconGrid *> &sectionGrids() const { return _sectionGrids; }
    [[nodiscard]] NullStatus *emptyStatus() const { return _empty; }

    // The intents of the page, as its controls call them.
    void select(const QString &url);
    void remove();
    void chooseTab(const QString &key);
    void search(const QString &text);
    // The "Icon URL" dialog; Submit closes the page with the trimmed text.
    QCoro::Task<> askForLink();
    // Asks, then forgets the record of `url` (only one that was loaded).
    QCoro::Task<> askToForget(QString url);

private:
    void show();
    void setContent(const IconPickerContent &content);
    void setTabs(const IconPickerContent &content);
    void setSections(const IconPickerContent &content);
    void close(const QString &answer);
    [[nodiscard]] QString labelOf(const QString &url) const;
    static QCoro::Task<> loadRecords(QPointer<IconPickerView> self);

    IconPickerModel _model;
    QList<IconSet> _sets;
    IconPickerContent _content;
    bool _shown = false;

    CommonScaffold *_scaffold = nullptr;
    ScrollView *_body = nullptr;
    QVBoxLayout *_column = nullptr;
    CommonCard *_currentCard = nullptr;
    CommonTargetIcon *_currentIcon = nullptr;
    TooltipText *_currentTitle = nullptr;
    TooltipText *_currentSubtitle = nullptr;
    EntryButton *_remove = nullptr;
    SideScrollRow *_tabBar = nullptr;
    QList<SettingTextCard *> _tabCards;
    IconGrid *_grid = nullptr;
    QWidget *_sections = nullptr;
    QVBoxLayout *_sectionsLayout = nullptr;
    QList<IconGrid *> _sectionGrids;
    NullStatus *_empty = nullptr;
    QWidget *_spacer = nullptr;
};

// Opens the picker over `context`: inside a sheet as a page of the sheet's
// navigator, elsewhere as a page. The route table's `iconPicker` entry.
[[nodiscard]] QCoro::Task<std::optional<QString>> showIconPicker(QWidget *context, QString current, QString name);
