#pragma once

// The proxies settings sheet: one scrolling column of sections, each a
// horizontally scrolling row of choice cards (view type, sort order,
// density, card size and, in the list layout only, the group icon style),
// then the switch that hides timed-out proxies. Each row watches only its
// own field of the style (read by `proxiesSettingContent`); a choice calls
// the settings action of that field, which stores only a change, so the
// selected card stores nothing.
//
//   cells::spawn(showSheet<bool>(page, [](QWidget *parent) {
//       return ProxiesSetting::sheetPage(parent);
//   }), "proxies settings");

#include "app/shell/screen.h"
#include "app/views/proxies/proxies_setting_content.h"

#include <QList>

#include <functional>

class ConfigToggleItem;
class SettingInfoCard;
class SettingsAction;

enum class ProxiesSettingSection { style, sort, layout, size, iconStyle };

class ProxiesSetting : public Screen
{
public:
    explicit ProxiesSetting(QWidget *parent = nullptr);

    // The sheet's page: a frame titled "Settings" around the sheet.
    [[nodiscard]] static QWidget *sheetPage(QWidget *parent);

    // The cards of a section, in the order offered.
    [[nodiscard]] const QList<SettingInfoCard *> &cards(ProxiesSettingSection section) const;
    // The index of the selected card of a section; -1 for none.
    [[nodiscard]] int selectedIndex(ProxiesSettingSection section) const;
    // Whether the section's header and row are shown.
    [[nodiscard]] bool isSectionShown(ProxiesSettingSection section) const;
    [[nodiscard]] ConfigToggleItem *filterItem() const { return _filter; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Section
    {
        QList<QWidget *> widgets;
        QList<SettingInfoCard *> cards;
        int selected = -1;
        // The index of the card of the content's value; -1 for none.
        std::function<int(const ProxiesSettingContent &)> selectedOf;
    };
    template <class T>
    void addOptions(ProxiesSettingSection section, const QString &title, bool first,
                    QList<std::pair<T, SettingInfoCard *>> options, T ProxiesStyleProps::*field,
                    bool (SettingsAction::*store)(T));
    void setContent(const ProxiesSettingContent &content);
    void select(ProxiesSettingSection section, int index);

    QWidget *_column;
    class QVBoxLayout *_layout;
    Section _sections[5];
    ConfigToggleItem *_filter = nullptr;
};
