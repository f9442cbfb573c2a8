#pragma once

// A pill badge holding a short text whose figures keep their place as it
// changes ("95%" to "105%"): tabular figures (figures.h). Label large in on-secondary-container on secondary-container,
// padded 10 left and right and 4 above and below.
//
//   auto *badge = new FigureBadge;
//   badge->setText(QStringLiteral("105%"));

#include "platform/ui/controls/view.h"

#include <QString>

class FigureBadge final : public ui::View
{
public:
    explicit FigureBadge(QWidget *parent = nullptr);

    void setText(const QString &text);
    [[nodiscard]] const QString &text() const { return _text; }

    // The text's width as laid out, digits in equal cells.
    [[nodiscard]] double textWidth() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void lookChanged() override;
    void paintEvent(QPaintEvent *event) override;

private:
    [[nodiscard]] QFont font() const;

    QString _text;
};
