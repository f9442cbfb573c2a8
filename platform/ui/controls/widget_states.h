#pragma once

// The interaction states of one control as a small shared object: hovered,
// focused (by the keyboard), pressed, disabled and selected. A control keeps
// it in step with what it tracks; whoever else holds it (a row's separator,
// a caller's test) reads it and hears one `changed` per change.
//
//   auto states = std::make_shared<ui::WidgetStatesController>();
//   button->setStatesController(states);
//   connect(states.get(), &ui::WidgetStatesController::changed, row, [=] { row->update(); });
//
// `WidgetStateProperty<T>` is a value chosen from the states, the way every
// property of a button style is resolved.

#include <QObject>

#include <functional>
#include <optional>
#include <type_traits>

namespace ui {

enum class WidgetState : unsigned { hovered = 1, focused = 2, pressed = 4, disabled = 8, selected = 16 };

class WidgetStates
{
public:
    constexpr WidgetStates() = default;
    constexpr WidgetStates(std::initializer_list<WidgetState> states)
    {
        for (WidgetState s : states)
            _bits |= unsigned(s);
    }

    [[nodiscard]] constexpr bool has(WidgetState s) const { return (_bits & unsigned(s)) != 0; }
    [[nodiscard]] constexpr bool hovered() const { return has(WidgetState::hovered); }
    [[nodiscard]] constexpr bool focused() const { return has(WidgetState::focused); }
    [[nodiscard]] constexpr bool pressed() const { return has(WidgetState::pressed); }
    [[nodiscard]] constexpr bool disabled() const { return has(WidgetState::disabled); }
    [[nodiscard]] constexpr bool selected() const { return has(WidgetState::selected); }
    [[nodiscard]] constexpr bool empty() const { return _bits == 0; }

    [[nodiscard]] constexpr WidgetStates with(WidgetState s, bool on) const
    {
        WidgetStates next = *this;
        next._bits = on ? (_bits | unsigned(s)) : (_bits & ~unsigned(s));
        return next;
    }

    friend constexpr bool operator==(WidgetStates, WidgetStates) = default;

private:
    unsigned _bits = 0;
};

class WidgetStatesController final : public QObject
{
    Q_OBJECT

public:
    explicit WidgetStatesController(WidgetStates initial = {}, QObject *parent = nullptr);

    [[nodiscard]] WidgetStates value() const { return _states; }
    [[nodiscard]] bool has(WidgetState s) const { return _states.has(s); }

    // Adds or removes one state; notifies when that changed the set.
    void update(WidgetState state, bool on);
    // Replaces the whole set; one notice when it differs.
    void setValue(WidgetStates states);

signals:
    void changed();

private:
    WidgetStates _states;
};

// A value of T for each set of states: a constant, a function of them, or
// nothing. A function may answer nothing for some states, so that whatever
// lies under it (a theme, the defaults) answers for those.
template <class T>
class WidgetStateProperty
{
public:
    using Resolver = std::function<std::optional<T>(WidgetStates)>;

    WidgetStateProperty() = default;
    // A constant.
    WidgetStateProperty(T value) // NOLINT(google-explicit-constructor)
        : _resolve([value = std::move(value)](WidgetStates) { return std::optional<T>(value); })
    {
    }
    template <class F>
        requires std::is_invocable_r_v<std::optional<T>, F, WidgetStates> && (!std::is_convertible_v<F, T>)
    WidgetStateProperty(F resolve) // NOLINT(google-explicit-constructor)
        : _resolve(std::move(resolve))
    {
    }

    [[nodiscard]] std::optional<T> resolve(WidgetStates states) const
    {
        return _resolve ? _resolve(states) : std::nullopt;
    }
    [[nodiscard]] bool isSet() const { return bool(_resolve); }

    // This one's answer, else `under`'s, state by state.
    [[nodiscard]] WidgetStateProperty over(const WidgetStateProperty &under) const
    {
        if (!isSet())
            return under;
        if (!under.isSet())
            return *this;
        return WidgetStateProperty([top = _resolve, below = under._resolve](WidgetStates s) {
            std::optional<T> value = top(s);
            return value ? value : below(s);
        });
    }

private:
    Resolver _resolve;
};

} // namespace ui
