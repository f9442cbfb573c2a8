#pragma once

#include <QString>

#include <optional>

class QFont;
class QOperatingSystemVersion;
class QPainter;
class QPalette;
class QRect;
class QStyle;

namespace hosttray {

// How one menu row looks: the label, a right-aligned detail beside it, a
// check mark and a submenu arrow, laid out with the system's own menu
// metrics. The rows stay native menu actions; a style of this file paints
// them and gives their size.
class TrayMenuItemView
{
public:
    struct Content
    {
        QString label;
        // Absent when none or empty.
        std::optional<QString> detail;
        bool checked = false;
        bool enabled = true;
        bool hasSubmenu = false;

        bool operator==(const Content &) const = default;
    };

    // Lengths in device-independent pixels.
    struct Metrics
    {
        int rowHeight = 22;
        int checkX = 9;
        int labelX = 21;
        int trailingInset = 14;
        int highlightInset = 5;
        int cornerRadius = 4;
        // The label's point size; 0 keeps the menu font's own size.
        int labelPointSize = 0;

        bool operator==(const Metrics &) const = default;

        // The set for a system: the newer one from macOS 26 on, the earlier
        // one everywhere else.
        [[nodiscard]] static Metrics forSystem(const QOperatingSystemVersion &system);
        // The running system's set, fixed at first use.
        [[nodiscard]] static const Metrics &current();
    };

    // Gap between the label and the detail, and between the detail or label
    // and the submenu arrow.
    static constexpr int detailGap = 20;
    static constexpr int arrowGap = 6;

    // The row's natural width in `font`; the widest row sets the menu's.
    [[nodiscard]] static int naturalWidth(const Content &content, const QFont &font, const Metrics &metrics);
    // The label font of the metrics, from the menu's font.
    [[nodiscard]] static QFont labelFont(const QFont &menuFont, const Metrics &metrics);

    static void paint(QPainter &painter, const QRect &rect, const Content &content, bool highlighted,
                      const QPalette &palette, const QFont &font, const Metrics &metrics);
};

// The action text of a row: the label (its '&' kept literal, tabs as
// spaces), then a tab and the detail when there is one.
[[nodiscard]] QString trayRowText(const QString &label, const std::optional<QString> &detail);

// The style of the tray menus: the application's style, with rows painted
// and sized by `TrayMenuItemView` in the current metrics. One per process.
[[nodiscard]] QStyle *trayMenuStyle();

} // namespace hosttray
