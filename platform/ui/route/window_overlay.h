#pragma once

// The overlay layer of a top-level window: above the root navigator and
// every route on it (pages, sheets, dialogs, popups), made on first use.
// Its entries are widgets placed in window coordinates (they are children
// of the window), stacked in insertion order with the last on top; an entry
// that asks to stay on top (the status notices, the safe-mode ribbon) stays
// above every other entry whenever that one was added. The layer has no
// surface of its own, so the pointer reaches what lies below everywhere but
// on an entry that takes it. An entry goes with its owner.
//
//   auto *card = new FlyingCard(snapshot);
//   ui::WindowOverlay::of(grid).insert(card, grid);       // goes with the grid
//   card->setGeometry(window->mapFromGlobal(from).x(), ...);
//
// The layer keeps its entries above siblings that are added or raised later.

#include <QObject>
#include <QPointer>

#include <vector>

class QWidget;

namespace ui {

struct OverlayEntryOptions
{
    // Above every entry without this flag, whenever that one was added.
    bool stayOnTop = false;
    // False: the pointer passes through the entry to what lies below.
    bool takesPointer = true;
};

class WindowOverlay final : public QObject
{
    Q_OBJECT

public:
    ~WindowOverlay() override;

    // The layer of the window of `widget`, made on first use.
    [[nodiscard]] static WindowOverlay &of(QWidget *widget);
    // The layer of the window of `widget` when one has been made.
    [[nodiscard]] static WindowOverlay *find(const QWidget *widget);

    [[nodiscard]] QWidget *window() const { return _window; }

    // Puts `entry` on the layer (the window takes it) and shows it; it is
    // deleted when `owner` (when given) is destroyed. Gives the entry back.
    QWidget *insert(QWidget *entry, QObject *owner = nullptr, OverlayEntryOptions options = {});
    // Deletes the entry.
    void remove(QWidget *entry);
    [[nodiscard]] bool contains(const QWidget *entry) const;
    // The entries as they are stacked, the bottom one first.
    [[nodiscard]] std::vector<QWidget *> entries() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WindowOverlay(QWidget *window);

    struct Entry
    {
        QPointer<QWidget> widget;
        bool stayOnTop = false;
    };

    void restack();
    void watch(QObject *child);
    void forget(QObject *entry);

    QWidget *_window;
    std::vector<Entry> _entries;
    bool _restacking = false;
};

} // namespace ui
