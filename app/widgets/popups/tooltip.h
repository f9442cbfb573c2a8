#pragma once

// The kit's tooltip: a small painted popup with a plain text (a name from
// outside never reaches rich text), in the window's own layer rather than
// a tool-tip window placed by the cursor.
//
// It opens after the hover delay while a mouse rests on its widget, or after
// a long press under touch input; it sits below the widget, or above it when
// asked, kept inside the window; it closes on a tap, when the pointer leaves
// and when its widget hides or goes.
//
//   auto *tip = new Tooltip(button);
//   tip->setMessage(tr("Refresh"));

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>

#include "app/widgets/style/popup_style.h"

class QWidget;
class TooltipPopup;

class Tooltip final : public QObject
{
public:
    enum class Placement { below, above };

    explicit Tooltip(QWidget *target, const TooltipStyle &st = defaultTooltip);
    ~Tooltip() override;

    // An empty message means no tooltip; an open one closes.
    void setMessage(const QString &message);
    [[nodiscard]] const QString &message() const { return _message; }
    void setPlacement(Placement placement) { _placement = placement; }
    [[nodiscard]] Placement placement() const { return _placement; }

    void open();
    void close();
    [[nodiscard]] bool isOpen() const;
    // The open popup, else null.
    [[nodiscard]] QWidget *popup() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Opens after `delay` unless anything closes or re-arms it meanwhile.
    void arm(std::chrono::milliseconds delay);
    void disarm();
    void closeAfter(std::chrono::milliseconds delay);
    // Runs `fn` after `delay` in place of anything pending.
    void after(std::chrono::milliseconds delay, std::function<void()> fn);

    QWidget *_target;
    const TooltipStyle &_st;
    QString _message;
    Placement _placement = Placement::below;
    QPointer<TooltipPopup> _popup;
    // Deleting it cancels the pending delay.
    QPointer<QObject> _pending;
};
