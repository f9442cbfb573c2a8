#pragma once

// A small mark of whether a server answers: a circular loader while a check
// runs, a dot in the success colour when it answered, one in the error
// colour when it did not. It cross-fades between them and reports the
// state's text as its accessible value.

#include "app/widgets/style/connection_mark_style.h"

#include "platform/ui/controls/view.h"

#include <QString>

#include <optional>

class FadeThroughBox;

struct ConnectionMarkContent
{
    // None: checking.
    std::optional<bool> reachable;
    // What a screen reader says for the state.
    QString accessibleValue;

    friend bool operator==(const ConnectionMarkContent &, const ConnectionMarkContent &) = default;
};

class ConnectionMark final : public ui::View
{
public:
    explicit ConnectionMark(QWidget *parent = nullptr, const ConnectionMarkStyle &st = defaultConnectionMark);

    void setContent(const ConnectionMarkContent &content);
    [[nodiscard]] const ConnectionMarkContent &content() const { return _content; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showState();

    const ConnectionMarkStyle &_st;
    ConnectionMarkContent _content;
    FadeThroughBox *_box;
    bool _shown = false;
};
