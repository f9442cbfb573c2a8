#pragma once

// The box a key combination is recorded in: at least 96 high, rounded,
// bordered in the primary colour (the error colour for an invalid
// combination), showing a muted prompt or large key caps. It takes the
// keyboard focus and every key event and shortcut override that reaches
// it, so no Escape, Return, Tab or window shortcut acts while it records;
// whoever records reads the keys from the event stream. It reports its
// caps in words, or the prompt, as its accessible name.

#include "app/widgets/chips/key_caps.h"
#include "app/widgets/style/key_caps_style.h"
#include "platform/ui/controls/view.h"

#include <QString>

struct KeyCaptureBoxStyle
{
    double minHeight = 96;
    double radius = 16;
    double border = 2;
    double padding = 16;
};

inline constexpr KeyCaptureBoxStyle defaultKeyCaptureBox{};

struct KeyCaptureBoxContent
{
    // The prompt, shown while `caps` has no parts and no ghost cap.
    QString prompt;
    KeyCapsContent caps;
    bool error = false;

    friend bool operator==(const KeyCaptureBoxContent &, const KeyCaptureBoxContent &) = default;
};

class KeyCaptureBox final : public ui::View
{
public:
    explicit KeyCaptureBox(QWidget *parent = nullptr, const KeyCaptureBoxStyle &st = defaultKeyCaptureBox,
                           const KeyCapsStyle &caps = largeKeyCaps);

    void setContent(const KeyCaptureBoxContent &content);
    [[nodiscard]] const KeyCaptureBoxContent &content() const { return _content; }
    [[nodiscard]] KeyCaps *caps() const { return _caps; }
    [[nodiscard]] bool showsPrompt() const;

    [[nodiscard]] QSize sizeHint() const override;
    // The height does not follow the width.
    [[nodiscard]] bool hasHeightForWidth() const override { return false; }
    [[nodiscard]] int heightForWidth(int) const override { return sizeHint().height(); }
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeCaps();

    const KeyCaptureBoxStyle &_st;
    KeyCaptureBoxContent _content;
    KeyCaps *_caps;
};
