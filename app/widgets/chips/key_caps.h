#pragma once

// A key combination as a row of key caps, one per part ("Ctrl", "Alt",
// "H"): filled rounded caps with a hairline border, in the error colour
// (text and border) for the error look, and an optional ghost cap "…"
// without fill after them for a combination still being pressed. Reports
// the combination ("Ctrl+Alt+H") as its accessible name.
//
//   auto *caps = new KeyCaps({.parts = labels.parts(mods, key)}, smallKeyCaps);

#include "app/widgets/style/key_caps_style.h"
#include "platform/ui/controls/view.h"

#include <QString>
#include <QStringList>

struct KeyCapsContent
{
    QStringList parts;
    bool error = false;
    bool ghost = false;
    // The accessible name; empty: the parts joined with "+".
    QString accessibleText;

    friend bool operator==(const KeyCapsContent &, const KeyCapsContent &) = default;
};

class KeyCaps final : public ui::View
{
public:
    explicit KeyCaps(KeyCapsContent content = {}, const KeyCapsStyle &st = smallKeyCaps, QWidget *parent = nullptr);

    void setContent(const KeyCapsContent &content);
    [[nodiscard]] const KeyCapsContent &content() const { return _content; }

    // The caps' rectangles in the widget, the ghost cap last.
    [[nodiscard]] QList<QRectF> capRects() const;

    [[nodiscard]] QSize sizeHint() const override;
    // The height does not follow the width.
    [[nodiscard]] bool hasHeightForWidth() const override { return false; }
    [[nodiscard]] int heightForWidth(int) const override { return sizeHint().height(); }
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void lookChanged() override;

private:
    [[nodiscard]] QFont font() const;
    [[nodiscard]] QStringList shownParts() const;

    const KeyCapsStyle &_st;
    KeyCapsContent _content;
};
