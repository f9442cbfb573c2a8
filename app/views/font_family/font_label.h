#pragma once

// A font family row's label, drawn in its own family once that family is
// revealed. Laying out a family for the first time loads its font files, so
// the page reveals one new family per frame, the rows on screen first; a
// family revealed once draws at once in every later label.

#include "platform/ui/controls/view.h"

#include <QPointer>
#include <QSet>
#include <QString>

#include <deque>

class TooltipText;

class FontLabel final : public ui::View
{
public:
    // Takes the row's label (shown in the default font until revealed).
    FontLabel(QString family, TooltipText *label, QWidget *parent = nullptr);
    ~FontLabel() override;

    [[nodiscard]] const QString &family() const { return _family; }
    [[nodiscard]] bool isRevealed() const { return _revealed; }
    [[nodiscard]] static bool isFamilyShown(const QString &family);
    // Forgets every revealed family (tests start from a fresh process state).
    static void resetShownFamilies();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void reveal();
    void request();
    static void schedule(const QWidget *context);
    static void pass();

    QString _family;
    TooltipText *_label;
    bool _revealed = false;
    bool _requested = false;

    // Process-wide: the families revealed so far, the labels waiting (first
    // in, first out) and whether a pass is booked.
    static QSet<QString> _shown;
    static std::deque<QPointer<FontLabel>> _waiting;
    static bool _scheduled;
};
