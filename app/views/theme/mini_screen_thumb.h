#pragma once

// The picture of a choice on the theme page: the lower part of a miniature
// (where its bar is) laid out at 96 × 128, cut out and scaled down, clipped
// to a rounded shape and outlined. Hidden from assistive technology: the
// choice's label names it.

#include "app/views/theme/theme_style.h"
#include "app/views/theme/preview/mini_screen.h"

#include <QImage>

#include <optional>

struct MiniThumbContent
{
    MiniScreenContent first;
    // With a second screen the picture is split along the diagonal.
    std::optional<MiniScreenContent> second;

    friend bool operator==(const MiniThumbContent &, const MiniThumbContent &) = default;
};

class MiniScreenThumb final : public ui::View
{
public:
    explicit MiniScreenThumb(QWidget *parent = nullptr, const MiniThumbStyle &st = defaultMiniThumb);

    void setContent(const MiniThumbContent &content);
    [[nodiscard]] const MiniThumbContent &content() const { return _content; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] int heightForWidth(int) const override { return sizeHint().height(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QSizeF pictureSize() const;
    // The scaled picture, drawn again only for new content or a new pixel
    // ratio.
    const QImage &picture(qreal ratio);

    const MiniThumbStyle &_st;
    MiniThumbContent _content;
    QImage _picture;
};
