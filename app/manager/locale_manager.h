#pragma once

// The manager layer that publishes the locale the application's messages
// were resolved for to `loadedLocaleProvider`, one frame after it changed:
// a second change within that frame wins and the first is never published.
// It shows its one child unchanged.

#include <QLocale>
#include <QWidget>

#include <optional>

namespace cells {
class ProviderContainer;
}

class LocaleManager : public QWidget
{
public:
    // `container` must outlive the manager.
    LocaleManager(cells::ProviderContainer &container, QWidget *child, QWidget *parent = nullptr);

    // The locale the frame resolves now (none: it resolves none); given
    // when the layer is built and whenever the localisation changes.
    void setResolvedLocale(const std::optional<QLocale> &locale);
    [[nodiscard]] const std::optional<QLocale> &lastLocale() const { return _lastLocale; }

private:
    cells::ProviderContainer &_container;
    std::optional<QLocale> _lastLocale;
};
